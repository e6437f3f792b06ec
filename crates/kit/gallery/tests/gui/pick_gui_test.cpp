// System file pickers of the gallery's second window under Xvfb and openbox, with the real
// zenity dialogs: one dialog per key, the chosen folder in the field once, a cancel, and the
// dialog ended with the window that asked for it.
#include <signal.h>

#include <filesystem>

#include "gallery_fixture.hpp"

namespace {

using namespace gallery_test;

class Pick : public Gallery {
 protected:
  void SetUp() override {
    if (jvr_test::find_tool("zenity").empty()) GTEST_SKIP() << "zenity is not installed";
  }
  // A dialog left open by a failed test would outlive its gallery and take the next
  // test's keys.
  void TearDown() override {
    if (!program_) return;
    for (const std::string& pid : dialogs())
      ::kill(std::stoi(pid), SIGTERM);
    program_.reset();
  }
  // The gallery with its second window open.
  void open_pickers() {
    start({"--page", "pick", "--size", "400x300"});
    click(65, 21);
    ASSERT_TRUE(session_->wait_dump(
        [](const Json& d) { return GuiSession::window(d, "Pickers") != nullptr; }));
    pickers_ = first_window("^Pickers$");
    ASSERT_FALSE(pickers_.empty());
  }
  // A dialog, moved below the gallery's windows so that clicks reach them. The dialog may still
  // be placing itself when it is first seen: the move is made again until it holds.
  std::string dialog_window() {
    const std::string id = first_window("^Category folder$");
    if (id.empty()) return id;
    for (int i = 0; i < 600 && top_of(id) < 400; ++i) {
      session_->tool("xdotool", {"windowmove", "--sync", id, "0", "420"});
      std::this_thread::sleep_for(100ms);
    }
    return id;
  }
  // The window's top on the screen; -1 when unknown.
  int top_of(const std::string& id) {
    const std::string info = session_->tool("xwininfo", {"-id", id});
    const std::string label = "Absolute upper-left Y:";
    const auto at = info.find(label);
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + label.size()));
  }
  std::string first_window(const std::string& name) {
    for (int i = 0; i < 600; ++i) {
      std::string id = session_->tool("xdotool", {"search", "--onlyvisible", "--name", name});
      id = id.substr(0, id.find('\n'));
      if (!id.empty()) return id;
      std::this_thread::sleep_for(100ms);
    }
    return {};
  }
  // The zenity processes the gallery started.
  std::vector<std::string> dialogs() {
    std::vector<std::string> pids;
    const std::string out = session_->tool("pgrep", {"-P", std::to_string(program_->pid())});
    for (std::size_t at = 0; at < out.size();) {
      const auto end = out.find('\n', at);
      if (end != at) pids.push_back(out.substr(at, end - at));
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return pids;
  }
  bool dialogs_become(std::size_t n) {
    for (int i = 0; i < 600; ++i) {
      if (dialogs().size() == n) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }
  // The pointer leaves the button and comes back before the press: a dialog that opened over
  // it took the pointer from the window, and a press is placed where the window last saw the
  // pointer move.
  void browse() {
    session_->tool("xdotool", {"windowactivate", "--sync", pickers_});
    session_->tool("xdotool", {"mousemove", "--window", pickers_, "180", "150"});
    session_->tool("xdotool", {"mousemove", "--window", pickers_, "287", "21", "click", "1"});
  }
  // How many presses the Browse button has counted in a dump; -1 before the window shows one.
  static int browse_count(const Json& d) {
    const std::string prefix = "browse category-folder ";
    const Json* w = GuiSession::window(d, "Pickers");
    const Json* n =
        w ? GuiSession::node(
                *w, [&](const Json& e) { return e.value("label", "").starts_with(prefix); })
          : nullptr;
    return n ? std::stoi(n->value("label", "").substr(prefix.size())) : -1;
  }
  // A press while a dialog is open can be swallowed by a loaded window manager settling the
  // focus, so Browse is pressed again until the window counts more presses than before; a late
  // press may make it count two.
  bool browse_again() {
    int before = -1;
    session_->wait_dump([&](const Json& d) { return (before = browse_count(d)) >= 0; });
    for (int attempt = 0; attempt < 4; ++attempt) {
      browse();
      if (session_->wait_dump([&](const Json& d) { return browse_count(d) > before; },
                              std::chrono::seconds(20)))
        return true;
    }
    return false;
  }
  bool pickers_show(const std::string& label) {
    return session_
        ->wait_dump([&](const Json& d) {
          const Json* w = GuiSession::window(d, "Pickers");
          return w && has_label(*w, label);
        })
        .has_value();
  }

  std::string pickers_;
};

TEST_F(Pick, BrowseOpensOneDialogWhoseFolderArrivesOnce) {
  open_pickers();
  browse();
  const std::string dialog = dialog_window();
  ASSERT_FALSE(dialog.empty()) << "no dialog opened";
  ASSERT_TRUE(browse_again());
  EXPECT_EQ(dialogs().size(), 1u) << "a second click opened a second dialog";

  const std::filesystem::path chosen = session_->dir() / "chosen";
  std::filesystem::create_directories(chosen);
  session_->tool("xdotool", {"windowactivate", "--sync", dialog});
  session_->tool("xdotool", {"key", "--clearmodifiers", "ctrl+l"});
  session_->tool("xdotool", {"type", "--delay", "20", chosen.string()});
  session_->tool("xdotool", {"key", "--clearmodifiers", "Return"});
  ASSERT_TRUE(pickers_show("category-folder 1 " + chosen.string()));
  ASSERT_TRUE(dialogs_become(0));
  // Later frames keep the one answer.
  ASSERT_TRUE(browse_again());
  EXPECT_TRUE(pickers_show("category-folder 1 " + chosen.string()));
}

TEST_F(Pick, ACancelGivesNothingAndTheNextClickOpensANewDialog) {
  open_pickers();
  browse();
  std::string dialog = dialog_window();
  ASSERT_FALSE(dialog.empty());
  session_->tool("xdotool", {"windowactivate", "--sync", dialog});
  session_->tool("xdotool", {"key", "--clearmodifiers", "Escape"});
  ASSERT_TRUE(dialogs_become(0)) << "the dialog stayed open";
  browse();
  ASSERT_TRUE(pickers_show("browse category-folder 2"));
  EXPECT_TRUE(dialogs_become(1)) << "no new dialog";
  EXPECT_TRUE(session_->wait_dump([](const Json& d) {
    const Json* w = GuiSession::window(d, "Pickers");
    return w && GuiSession::node(*w, [](const Json& n) {
                  return n.value("label", "").starts_with("category-folder 0 ");
                }) != nullptr;
  }));
}

TEST_F(Pick, ClosingTheAskingWindowEndsItsDialog) {
  open_pickers();
  browse();
  ASSERT_FALSE(dialog_window().empty());
  ASSERT_EQ(dialogs().size(), 1u);
  // As in browse(): the pointer comes back to the button from elsewhere before the press. A
  // loaded window manager may still be settling the focus and swallow the press, so it is
  // pressed again until the window closes; a second press on a closed window reaches nothing.
  const std::string label = "pickers closed";
  bool closed = false;
  for (int attempt = 0; attempt < 4 && !closed; ++attempt) {
    session_->tool("xdotool", {"windowactivate", "--sync", pickers_});
    session_->tool("xdotool", {"mousemove", "--window", pickers_, "180", "150"});
    session_->tool("xdotool", {"mousemove", "--window", pickers_, "287", "121", "click", "1"});
    closed = session_
                 ->wait_dump(
                     [&](const Json& d) {
                       const Json* w = GuiSession::window(d, kTitle);
                       return w && has_label(*w, label);
                     },
                     std::chrono::seconds(20))
                 .has_value();
  }
  ASSERT_TRUE(closed);
  EXPECT_TRUE(dialogs_become(0)) << "the dialog outlived the window that asked";
}

}  // namespace
