#include "skerrydownloadmanager/win32/find_window.hpp"

#include <gtest/gtest.h>

#include "jvr_toolkit/context.hpp"
#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/windowed/title.hpp"

namespace {

namespace win32 = skerrydownloadmanager::win32;

// Runs a frame that shows the named windows, each with the title and handle the host would
// have filled in.
void frame(tk::Context& ctx, const std::vector<std::pair<std::string, std::uintptr_t>>& windows) {
  for (const auto& [title, handle] : windows) {
    tk::ViewportInfo& info = ctx.viewport(tk::Id::of(title)).info();
    info.title = title;
    info.native_handle = handle;
  }
  ctx.run_frame(nullptr, {}, [&](tk::Ui& ui) {
    for (const auto& [title, handle] : windows)
      ui.show_viewport_immediate(tk::Id::of(title), tk::window_builder().with_title(title),
                                 [](tk::Ui&) {});
  });
}

TEST(FindOwnWindow, TheExactTitleAmongTheShownWindows) {
  tk::Context ctx([](tk::LogLevel, std::string_view) {});
  frame(ctx, {{"Options", 11}, {"Options ", 12}, {"Scheduler", 0}});
  struct Case {
    const char* title;
    std::optional<std::uintptr_t> want;
  };
  const Case cases[] = {
      {"Options", 11},
      {"Options ", 12},
      {"options", std::nullopt},    // letter case counts
      {"Option", std::nullopt},     // no prefix match
      {"Scheduler", std::nullopt},  // shown, but without a native window yet
      {"Find", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(win32::find_own_window(ctx, c.title), c.want);
  }

  // A window that was not shown in the last frame is gone.
  frame(ctx, {{"Scheduler", 13}});
  EXPECT_EQ(win32::find_own_window(ctx, "Options"), std::nullopt);
  EXPECT_EQ(win32::find_own_window(ctx, "Scheduler"), 13u);
}

TEST(FindOwnWindow, TheMainWindowFromItsSlot) {
  tk::Context ctx([](tk::LogLevel, std::string_view) {});
  const std::string& title = skerrydownloadmanager::windowed::main_title();
  frame(ctx, {{title, 21}});
  ASSERT_EQ(win32::main_window(), std::nullopt) << "nothing else fills the slot";
  EXPECT_EQ(win32::find_own_window(ctx, title), 21u);
  // Once the renderer start filled the slot, it answers without a search.
  win32::set_main_window(20);
  EXPECT_EQ(win32::find_own_window(ctx, title), 20u);
  win32::set_main_window(99);  // set once: later values don't stick
  EXPECT_EQ(win32::main_window(), 20u);
}

}  // namespace
