// Test-only: the main window's menus in a window of their own, over a controller holding three
// downloads (a.pdf and b.pdf finished, c.bin stopped). The menu bar, a row's menu and the
// column menu, the shortcuts Ctrl+N and Ctrl+F, and the Find window; what happened shows in the
// accessibility dump as notes.
#include <cstdio>
#include <string>

#include "jvr_ipc/api.hpp"
#include "jvr_platform/data_dir.hpp"
#include "jvr_toolkit/host.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/find/dialog.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/theme/fonts.hpp"
#include "skerrydownloadmanager/winui/edit_menu.hpp"
#include "skerrydownloadmanager/winui/look.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/window_painter.hpp"

namespace {

namespace sdm = skerrydownloadmanager;
namespace chrome = sdm::chrome;
namespace winui = sdm::winui;
using sdm::app::Cmd;

// The GUI test clicks at fixed points worked out from these two values and the header strip, so a
// change here must be carried over there.
constexpr float kRowsTop = 44;
constexpr float kRowHeight = 20;
constexpr tk::Modifiers kCtrl{.ctrl = true, .command = true};

// Publishes text without painting it: the rectangle is empty and senses only hover, so it takes no
// clicks from the rows. The id comes from the key, so keys must differ between notes while the
// text may change from frame to frame.
void note(tk::Ui& ui, std::string_view key, std::string text) {
  const tk::Response r =
      ui.interact({}, tk::Id::with(ui.viewport_id(), "probe-note", key), tk::Sense::hover());
  ui.describe(r, {.role = tk::Role::label, .label = std::move(text)});
}

// Turns the command's hint into an owned string, the form that both the menu bar and the popup are
// handed.
std::optional<std::string> hint(const Cmd& c) {
  const auto h = Cmd::hint(c);
  return h ? std::optional<std::string>(*h) : std::nullopt;
}

// Builds a list entry by hand. Only the path is put together here; no file is written, and the URL
// is a fixed literal, which is why its parse result is used directly.
sdm::model::Item row(std::uint64_t id, const char* name, sdm::model::Status status,
                     const std::filesystem::path& dir) {
  auto item = sdm::model::Item::make(id, *jvr_engine::url::Url::parse("http://127.0.0.1:9/f"),
                                     dir / name, sdm::model::Category{});
  item.file_name = name;
  item.status = status;
  return item;
}

// Each frame gathers input, settles on at most one command, runs it and then writes the notes. As
// the notes come last, they show the state after that command, not before it.
class Probe : public tk::App {
 public:
  explicit Probe(std::unique_ptr<sdm::app::App> app) : app_(std::move(app)) {}

  // Changed settings reach the list file through the controller's poll.
  void logic(tk::Context&) override { app_->poll(); }

  void ui(tk::Ui& ui) override {
    // Done on the first frame and not in the constructor, because the fonts need the toolkit's
    // context. The flag keeps later frames from loading them again.
    if (!fonts_) {
      fonts_ = true;
      sdm::theme::add_script_fallback(ui.context());
      sdm::theme::load_fonts_for(ui.context(), "en", false);
      sdm::theme::classic_text_for(ui.context(), "en", false, false);
    }
    // The inner size may be unknown; the fallback equals the size the window is created with.
    const tk::Rect inner = ui.info().inner_rect.value_or(tk::Rect{{}, {640, 400}});
    const float w = inner.width();
    const auto& pal = winui::look().palette();
    winui::solid(ui, {{0, 0}, {w, inner.height()}}, pal[sdm::palette::Role::window]);
    // Counted before the menu bar and popup run, so a key that a menu takes is counted too. The
    // GUI test relies on this to know that a key without visible effect has arrived.
    for (const tk::Event& e : ui.events()) {
      if (const auto* k = std::get_if<tk::ev::Key>(&e); k && k->pressed) {
        ++keys_;
        last_key_ = std::string(k->key.name()) + (k->modifiers.alt ? " alt" : "");
      }
    }

    // The bar is told when a popup or the Find window is up, so that it doesn't compete with them
    // for input.
    const bool blocked = app_->popup.has_value() || app_->windows.find_bar.has_value();
    std::optional<Cmd> cmd = chrome::run_menu_bar<Cmd>(
        ui, {0, 0, w, std::nullopt}, app_->menu_bar, blocked,
        [&](std::size_t i) { return app_->menu_entries(i, std::nullopt); }, hint);
    // Filled only by a choice from a row's menu. Commands from the bar, the column menu or a
    // shortcut run without a row.
    std::optional<std::uint64_t> from_row;

    // The list: a header strip and one line per download.
    winui::Painter p = winui::window_painter(ui);
    const tk::Rect header{{0, 22}, {w, 42}};
    const tk::Response h =
        ui.interact(header, tk::Id::with(ui.viewport_id(), "header"), tk::Sense::clicks_only());
    winui::text(p, 4, 36, "File Name", pal[sdm::palette::Role::text]);
    // The position is optional and is needed to place the popup, so both are tested.
    if (h.secondary_clicked && h.pointer_pos)
      app_->open_popup(
          {.kind = sdm::app::PopupKind::column, .x = h.pointer_pos->x, .y = h.pointer_pos->y});
    for (std::size_t i = 0; i < app_->list.items.size(); ++i) {
      const auto& item = app_->list.items[i];
      // With the values above, the row at index 1 covers y 64 to 84.
      const float top = kRowsTop + kRowHeight * float(i);
      const tk::Response r =
          ui.interact({{0, top}, {w, top + kRowHeight}},
                      tk::Id::with(ui.viewport_id(), "row", item.id), tk::Sense::clicks_only());
      winui::text(p, 4, top + 14, item.file_name, pal[sdm::palette::Role::text]);
      if (r.clicked) app_->list.selection.set(item.id);
      // The request carries the item's id and not its index, so it still names the same download
      // if the list changes while the menu is open.
      if (r.secondary_clicked && r.pointer_pos)
        app_->open_popup({.kind = sdm::app::PopupKind::list,
                          .on_row = true,
                          .row = item.id,
                          .x = r.pointer_pos->x,
                          .y = r.pointer_pos->y});
    }

    // Comes after the header and rows, so a popup they have just asked for is handled in this same
    // frame.
    if (app_->popup) {
      chrome::PopupOutcome<Cmd> out;
      // A copy, so the request stays readable whatever becomes of app_->popup below.
      const auto request = *app_->popup;
      chrome::popup(out, ui, sdm::app::popup_name(request), request.x, request.y,
                    app_->popup_entries(request), chrome::ShortcutOf<Cmd>(hint));
      // A choice replaces any command picked earlier in the frame. Chosen and closed both end the
      // popup; any other outcome keeps it for the next frame.
      if (out.code == chrome::PopupCode::chosen) {
        cmd = out.payload;
        if (request.on_row) from_row = request.row;
      }
      if (out.code == chrome::PopupCode::chosen || out.code == chrome::PopupCode::closed)
        app_->popup.reset();
    }

    // The window's shortcuts count only when nothing else picked a command.
    if (!cmd && !app_->menu_bar.open && !app_->popup && !app_->windows.find_bar) {
      // If both shortcuts arrive in one frame, the later event wins.
      for (const tk::Event& e : ui.events()) {
        if (tk::is_key_press(e, tk::Key::N, kCtrl)) cmd = Cmd(Cmd::Kind::AddUrl);
        if (tk::is_key_press(e, tk::Key::F, kCtrl)) cmd = Cmd(Cmd::Kind::Find);
      }
    }
    // The bar and rows were drawn before the command ran, so another frame is requested to show
    // its effect.
    if (cmd) {
      last_ = cmd->debug();
      app_->run(*cmd, from_row, ui.context());
      ui.request_repaint();
    }
    // Placed after the command, so a Find chosen in this frame has already taken effect.
    app_->find_row(ui);
    chrome::tell_screen_readers(ui);
    // A save held back by the spacing between saves needs a later poll; the frame cleared the
    // repaints asked for before it, so the next one is asked for here.
    if (app_->links.list_dirty)
      ui.context().request_repaint(tk::Context::root_id(), std::chrono::milliseconds(300));

    note(ui, "open",
         "open: " +
             (app_->menu_bar.open ? chrome::menu_name(*app_->menu_bar.open) : std::string("none")));
    note(ui, "command", "command: " + last_);
    // Each id brings its own leading space: 1, 2 and 3 give "selected: 1 2 3", and an empty
    // selection gives just "selected:".
    std::string selected = "selected:";
    for (const std::uint64_t id : app_->list.selection.selected)
      selected += " " + std::to_string(id);
    note(ui, "selected", selected);
    // Both a missing notice and a notice without a message read as "none".
    note(ui, "notice",
         "notice: " + (app_->windows.notice && app_->windows.notice->message
                           ? *app_->windows.notice->message
                           : std::string("none")));
    // One flag per column in list order, 1 for shown and 0 for hidden.
    std::string visible = "visible:";
    for (const bool v : app_->list.list_state.visible)
      visible += v ? " 1" : " 0";
    note(ui, "visible", visible);
    note(ui, "keys", "keys " + std::to_string(keys_));
    note(ui, "key", "key: " + last_key_);
  }

 private:
  std::unique_ptr<sdm::app::App> app_;
  bool fonts_ = false;
  // Until a command has run, the note reads "command: none", which a test can use to show that a
  // key ran nothing.
  std::string last_ = "none";
  std::uint64_t keys_ = 0;
  std::string last_key_;
};

}  // namespace

// Exits with 2 for wrong arguments, 3 when the toolkit can't run and 0 after a normal close.
int main(int argc, char** argv) {
  if (argc != 3 || std::string_view(argv[1]) != "--data") {
    std::fprintf(stderr, "usage: menus-probe --data DIR\n");
    return 2;
  }
  const std::filesystem::path data = argv[2];
  // Set before the controller is made, so it uses the test's own directory from the start.
  jvr_platform::set_data_dir(data);
  sdm::theme::set(sdm::palette::classic());
  winui::use_popup_menus();
  tk::RunOptions run;
  run.root = tk::window_builder()
                 .with_title("menus-probe")
                 .with_position({0, 0})
                 .with_inner_size({640, 400});
  auto result = tk::run(
      run, [&](tk::CreationContext& cc) -> std::expected<std::unique_ptr<tk::App>, std::string> {
        // The state is put together in memory, so the probe starts the same way whatever the
        // directory holds.
        sdm::store::Loaded loaded;
        loaded.items = {row(1, "a.pdf", sdm::model::Status::Complete, data),
                        row(2, "b.pdf", sdm::model::Status::Complete, data),
                        row(3, "c.bin", sdm::model::Status::Stopped, data)};
        loaded.queues = sdm::queue::builtin_queues();
        // Past the ids 1 to 3 used above, so a new download can't take one of theirs.
        loaded.next_id = 4;
        auto [sender, receiver] = jvr_ipc::make_channel<jvr_ipc::Incoming>();
        // The host owns the context and outlives the controller.
        std::shared_ptr<tk::Context> context(std::shared_ptr<void>{}, &cc.context);
        // The context pointer was built on an empty owner, so dropping it deletes nothing. The
        // controller takes the receiving end of the channel and a sink on the sending end, whose
        // callback does nothing here.
        return std::make_unique<Probe>(
            sdm::app::App::make(std::move(context), nullptr, std::move(receiver),
                                jvr_ipc::Sink(sender, [] {}), std::move(loaded), 0));
      });
  if (!result) {
    std::fprintf(stderr, "menus-probe: %s\n", result.error().c_str());
    return 3;
  }
  return 0;
}
