/*
 * Shows one sentence in a small window of its own with an OK button. refusal_box prepares the
 * window options and hands the renderer a creation step, which sets up scale, theme and fonts
 * before making the RefusalBox. From then on the box draws itself each frame, fits its height to
 * the wrapped text and asks to be closed on OK, Enter or Escape.
 */
#include "refusal_box.hpp"

#include <utility>

#include "jvr_crash/logs/logs.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/dialogs/confirm.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/renderer/run.hpp"
#include "skerrydownloadmanager/root/offscreen.hpp"
#include "skerrydownloadmanager/scale/scale.hpp"
#include "skerrydownloadmanager/settings/settings.hpp"
#include "skerrydownloadmanager/theme/apply.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/theme/fonts.hpp"
#include "skerrydownloadmanager/win32/foreground.hpp"
#include "skerrydownloadmanager/windowed/windowed.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"
#include "toolkit_log.hpp"

namespace skerrydownloadmanager::windowed {
namespace {

using dialogs::body::at;
using dialogs::body::kButtonHeight;
using dialogs::body::kButtonWidth;
using dialogs::body::kLine;
using palette::Role;

spdlog::logger& box_log() {
  return jvr_crash::logs::logger("skerrydownloadmanager::app");
}

// Laid out as the program's notices are: the text from the top, OK centred below it.
float height_for(int lines) {
  // One line gives 80; three lines give 80 plus two line heights. Expects at least one line.
  return 80 + kLine * static_cast<float>(lines - 1);
}

class RefusalBox final : public tk::App {
 public:
  // The width is measured from the member, since the parameter has been moved from by then. This
  // relies on sentence_ being declared before width_.
  explicit RefusalBox(std::string sentence)
      : sentence_(std::move(sentence)), width_(dialogs::message_width(sentence_)) {}

  void ui(tk::Ui& ui) override {
    // True only in the first frame, so the log line and the title bar theme are sent once.
    if (!std::exchange(opened_, true)) {
      box_log().info("window opened: start-refusal");
      ui.command(tk::cmd::WindowTheme{theme::dark()});
    }
    const palette::Palette& colours = theme::colors();
    const tk::Pos2 corner{0, 0};
    // Painted before the text is wrapped, so it uses the line count of the frame before, with one
    // line height to spare.
    winui::solid(ui, {{0, 0}, {width_, height_for(lines_) + kLine}}, colours[Role::window]);
    winui::Painter p = dialogs::body::painter(ui, corner, width_);
    const int lines =
        winui::paragraph(p, 16, 24, sentence_, colours[Role::text], width_ - 16, kLine);
    // Screen readers read the sentence as one label, as they do a notice.
    const tk::Response said =
        ui.interact(at(corner, width_, 16, 11, width_ - 32, kLine * static_cast<float>(lines)),
                    tk::Id::of("refusal-text"), tk::Sense::hover());
    ui.describe(said, {.role = tk::Role::label, .label = sentence_});
    // Moves the button down by the lines beyond the first, in step with height_for.
    const float extra = kLine * static_cast<float>(lines - 1);
    const tk::Response ok = winui::button(
        ui,
        at(corner, width_, (width_ - kButtonWidth) / 2, 47 + extra, kButtonWidth, kButtonHeight),
        "OK", winui::ButtonKind::default_, true, true, 0);
    // Asks for a new size only when the count changes. A sentence that wraps to three lines finds
    // lines_ at 1, resizes to height_for(3), and the next frame compares 3 with 3 and asks for
    // nothing.
    if (std::exchange(lines_, lines) != lines)
      ui.command(tk::cmd::Resize{{width_, height_for(lines)}});
    const bool key = dialogs::body::take_key(ui, tk::Key::Enter, true) ||
                     dialogs::body::take_key(ui, tk::Key::Escape, true);
    if (key || ok.clicked) ui.command(tk::cmd::Close{});
  }

  void frame_done(tk::Context& ctx) override {
    if (offscreen()) win32::keep_from_foreground(ctx);
  }

 private:
  std::string sentence_;
  float width_;
  int lines_ = 1;
  bool opened_ = false;
};

}  // namespace

// The plan is taken by value, so clearing its watched list below does not touch the caller's.
void refusal_box(renderer::Plan plan, const std::string& sentence) {
  // The list is not read before the data folder is this copy's: the box has a first start's
  // looks.
  const settings::Settings looks;
  const float zoom = scale::startup(looks.interface_size);
  tk::RunOptions options;
  options.root = tk::window_builder();
  options.root.title = i18n::os_text(i18n::t("Skerry Download Manager"));
  // The text has not been wrapped yet, so the box opens at the height of one line and the first
  // frame corrects it.
  options.root.inner_size = tk::Vec2{dialogs::message_width(sentence) * zoom, height_for(1) * zoom};
  options.root.resizable = false;
  if (offscreen()) {
    options.root.activate_on_show = false;
    options.root.taskbar = false;
    const Position where = offscreen_at();
    options.root.position = tk::Pos2{where.x, where.y};
  }
  options.log = toolkit_log();
  // A try of the box leaves no markers: what it draws with says nothing of the main window.
  plan.watched.clear();
  const auto shown = renderer::run(
      plan, std::move(options),
      [&](tk::CreationContext& cc) -> std::expected<std::unique_ptr<tk::App>, std::string> {
        // Scale, theme and fonts are set on the context before the box exists, so its first frame
        // already draws with them.
        scale::start(cc.context, zoom);
        (void)theme::select(theme::startup_id(looks.theme), cc.context);
        theme::apply(cc.context);
        const std::string code = i18n::code();
        theme::add_script_fallback(cc.context);
        theme::load_fonts_for(cc.context, code, false);
        theme::classic_text_for(cc.context, code, looks.smooth_text, i18n::rtl());
        return std::make_unique<RefusalBox>(sentence);
      });
  // A failure ends here as a warning; the function returns nothing to tell the caller.
  if (!shown) box_log().warn("the message box could not be shown: {}", shown.error());
}

}  // namespace skerrydownloadmanager::windowed
