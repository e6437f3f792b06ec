// Test-only: one dialog by window name beside a stand-in main window. The first argument is
// JSON: {"window", "title", "text", "size": [w, h], "theme", "rtl", "main": [x, y, w, h]}.
// When the dialog ends the probe prints {"outcome":"done","value":…} or {"outcome":"closed"}
// and closes; log lines are printed as "log: …", and "shown" once the dialog is visible with
// its fonts settled.
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "jvr_toolkit/host.hpp"
#include "jvr_toolkit/text/layer.hpp"
#include "skerrydownloadmanager/dialogs/confirm.hpp"
#include "skerrydownloadmanager/dialogs/place.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/theme/fonts.hpp"
#include "skerrydownloadmanager/winui/painter.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"

namespace {

namespace dialogs = skerrydownloadmanager::dialogs;
namespace theme = skerrydownloadmanager::theme;
namespace winui = skerrydownloadmanager::winui;
using Json = nlohmann::json;

// Flushed line by line, because stdout is usually block-buffered when it goes to a pipe and a
// waiting reader would otherwise see nothing until the probe exits.
void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Defaults hold for whatever the JSON leaves out. The size reaches just the plain window; the
// confirm and message dialogs are not given one.
struct Inputs {
  std::string window;
  std::string title;
  std::string text;
  tk::Vec2 size{400, 200};
};

class Probe : public tk::App {
 public:
  // Fonts are set up here and not in main because the context first becomes available when the
  // host calls the creation function. That is still ahead of the first frame.
  Probe(Inputs in, tk::Context& ctx, bool rtl) : in_(std::move(in)) {
    const std::string lang = rtl ? "ar" : "en";
    theme::add_script_fallback(ctx);
    theme::load_fonts_for(ctx, lang, false);
    theme::classic_text_for(ctx, lang, false, rtl);
  }

  void ui(tk::Ui& ui) override {
    // A frame may still come after the Close command. Showing the dialog again would open it anew
    // and could print a second outcome.
    if (ended_) return;
    // Stored ahead of show, so that the dialog's first frame can already be centred on the main
    // window. While the host reports no outer rectangle, nothing is stored.
    if (const auto outer = ui.info().outer_rect)
      dialogs::set_main_rect(ui.context(), *outer, ui.context().zoom());
    const dialogs::Outcome<dialogs::Nothing> o = show(ui);
    if (!dialogs::is_open(o)) {
      say(std::holds_alternative<dialogs::Closed>(o) ? R"({"outcome":"closed"})"
                                                     : R"({"outcome":"done","value":null})");
      ended_ = true;
      ui.command(tk::cmd::Close{});
      return;
    }
    // Looked up after show, which is what creates the viewport. If name() differed from the name
    // the dialog uses, this would stay null, "shown" would never be printed and the repaints below
    // would never stop.
    const tk::ViewportState* vp = ui.context().find_viewport(dialogs::viewport_of(name()));
    const bool visible = vp && vp->info().visible;
    if (visible && tk::text::TextLayer::of(ui.context()).settled()) ++settled_;
    // Three counted frames, not one, come before the line. Frames that are hidden or unsettled add
    // nothing but do not reset the count.
    if (settled_ == 3) say("shown");
    // An idle window may get no further frames, so the probe asks for them until the count reaches
    // 4, one past the frame that prints.
    if (settled_ < 4) ui.request_repaint();
  }

 private:
  // Must give the same name as the branch show takes for this window: a confirm titled "Delete
  // queue" is found under "confirm-Delete queue".
  std::string name() const {
    if (in_.window == "confirm") return "confirm-" + in_.title;
    if (in_.window == "message") return "notice";
    return in_.window;
  }

  // Called every frame with a new Confirm object, so anything the dialog keeps between frames has
  // to live in the context.
  dialogs::Outcome<dialogs::Nothing> show(tk::Ui& ui) {
    if (in_.window == "confirm") return dialogs::Confirm{in_.text, in_.title}.show(ui);
    if (in_.window == "message") return dialogs::message(in_.title, in_.text, ui);
    // Any other name: a plain window of the given size whose Enter is done and Escape closed.
    return dialogs::window<dialogs::Nothing>(
        ui, in_.window, in_.title, in_.size, in_.window == "file-info",
        [](tk::Ui& d, float, tk::Pos2) -> dialogs::Outcome<dialogs::Nothing> {
          // The first matching key in the frame's events decides: Enter followed by Escape in one
          // frame is done.
          for (const tk::Event& e : d.events()) {
            if (tk::is_key_press(e, tk::Key::Enter)) return dialogs::Done<dialogs::Nothing>{};
            if (tk::is_key_press(e, tk::Key::Escape)) return dialogs::Closed{};
          }
          return dialogs::Open{};
        });
  }

  Inputs in_;
  int settled_ = 0;
  bool ended_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "jvr-dialog-probe: give the dialog as JSON\n");
    return 2;
  }
  // With exceptions turned off, malformed text yields a discarded value, which is not an object
  // and so ends in the message below.
  const Json j = Json::parse(argv[1], nullptr, false);
  if (!j.is_object() || !j.contains("window")) {
    std::fprintf(stderr, "jvr-dialog-probe: not a dialog: %s\n", argv[1]);
    return 2;
  }
  Inputs in;
  in.window = j.value("window", "");
  in.title = j.value("title", "");
  in.text = j.value("text", "");
  // The size must be an array of at least two numbers.
  if (j.contains("size")) in.size = {j["size"][0].get<float>(), j["size"][1].get<float>()};
  const bool rtl = j.value("rtl", false);
  // Comes before tk::run, so that the interface is already right to left when the Probe is made
  // and the first frame is laid out.
  if (rtl) winui::force_interface(winui::Interface{"ar", true});
  const std::string theme_id = j.value("theme", "classic");
  const auto* t = theme_id == "classic" ? &skerrydownloadmanager::palette::classic()
                                        : skerrydownloadmanager::palette::builtin(theme_id);
  if (!t) {
    std::fprintf(stderr, "jvr-dialog-probe: unknown theme %s\n", theme_id.c_str());
    return 2;
  }
  theme::set(*t);
  // Position and size of the main window, four numbers in all; at() throws on a shorter list.
  std::vector<float> main = j.value("main", std::vector<float>{112, 84, 800, 600});
  tk::RunOptions run;
  run.root = tk::window_builder()
                 .with_title("Skerry Download Manager 1.0.10")
                 .with_position({main.at(0), main.at(1)})
                 .with_inner_size({main.at(2), main.at(3)});
  // Log lines share stdout with the outcome, and the prefix is what lets a reader tell them apart.
  run.log = [](tk::LogLevel, std::string_view line) { say("log: " + std::string(line)); };
  auto result = tk::run(
      run, [&](tk::CreationContext& cc) -> std::expected<std::unique_ptr<tk::App>, std::string> {
        return std::make_unique<Probe>(in, cc.context, rtl);
      });
  // Exit code 3 means the host failed, 2 a bad argument. A dialog that was closed still exits with
  // 0, so the outcome has to be read from stdout.
  if (!result) {
    std::fprintf(stderr, "jvr-dialog-probe: %s\n", result.error().c_str());
    return 3;
  }
  return 0;
}
