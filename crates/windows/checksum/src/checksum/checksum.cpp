/*
 * Shows a field for the expected checksum and compares it with the digest of the finished file.
 * start_check() hashes on a detached thread, which leaves its result in a shared Slot and asks for
 * a repaint; the next frame reads it through result_of(). Slot and closed flag are shared
 * pointers, so the thread can finish after the dialog is gone. The comparison is made again in
 * each frame from the typed text, and an edit drops the slot. If the window closes during a check,
 * the outcome is told in a separate message.
 */
#include "skerrydownloadmanager/checksum/checksum.hpp"

#include "jvr_crash/logs/fault.hpp"
#include "jvr_engine/verify/digest.hpp"
#include "kiln_i18n/fill.hpp"
#include "kiln_tasks/thread.hpp"
#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/dialogs/tell.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/access.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/button_widths.hpp"
#include "skerrydownloadmanager/winui/edit.hpp"
#include "skerrydownloadmanager/winui/edit_menu.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"
#include "skerrydownloadmanager/winui/look.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::checksum {
namespace {

namespace verify = jvr_engine::verify;
namespace body = dialogs::body;
using palette::Role;

constexpr std::string_view kVerifyTitle = "Verify checksum";

std::string algo_filled(std::string_view text, verify::Algo algo) {
  return kiln_i18n::fill(i18n::t(text), {{"algorithm", std::string(verify::name(algo))}});
}

// Runs on the worker thread and touches no dialog member directly: path and expected are its own
// values, and the two pointers keep the shared state alive. A read error is stored as text and not
// thrown.
void run_check(const std::filesystem::path& path, const verify::Hash& expected,
               const std::shared_ptr<Slot>& slot, const std::shared_ptr<std::atomic<bool>>& closed,
               const tk::RepaintHandle& repaint) {
  std::atomic<std::uint64_t> hashed{0};
  auto digest = verify::digest_counted(path, expected.algo, hashed);
  Result result = digest ? Result{std::move(digest->value)} : Result{digest.error().message};
  // The flag is read after hashing, since the window may close at any moment during a long read.
  // Once it is closed no frame would show the result, so it is told in a message.
  if (closed->load()) {
    const std::string file = i18n::isolate(path.filename().string());
    std::string text;
    if (!digest) {
      text = kiln_i18n::fill(i18n::t("{file} could not be read to check it"), {{"file", file}});
    } else {
      // The bytes were moved out of digest into result above, so the comparison has to read them
      // from result.
      const bool same = std::get<std::vector<std::uint8_t>>(result) == expected.value;
      text = kiln_i18n::fill(
          i18n::t(same ? "{file}: the file matches its checksum ({algorithm})"
                       : "{file}: the file does NOT match its checksum "
                         "({algorithm})"),
          {{"file", file}, {"algorithm", std::string(verify::name(expected.algo))}});
    }
    dialogs::tell(std::string(i18n::t(kVerifyTitle)), std::move(text));
  }
  {
    // The lock is released before the repaint is requested, so the frame that follows finds the
    // result stored and the lock free.
    std::lock_guard hold(slot->lock);
    slot->result = std::move(result);
  }
  repaint.request();
}

// Copies the result under the lock, so callers hold nothing that the worker could change. No slot
// and a slot still empty both give nullopt; callers tell "not started" from "still running" by
// testing verification itself.
std::optional<Result> result_of(const std::shared_ptr<Slot>& slot) {
  if (!slot) return std::nullopt;
  std::lock_guard hold(slot->lock);
  return slot->result;
}

// The file's own checksum in lines that fit its box, so that all of it shows.
constexpr float kOwnTextWidth = 398;
constexpr float kOwnLine = 13;

std::vector<std::string> own_lines(tk::Context& ctx, const verify::Hash& own) {
  std::vector<std::string> lines = winui::wrap_lines(ctx, own.display(), kOwnTextWidth);
  // At least one line is guaranteed because show() and body() subtract one from the unsigned size,
  // which would wrap to a huge height at zero.
  if (lines.empty()) lines.emplace_back();
  return lines;
}

// A read-only box as tall as the checksum's lines: it reads, focuses and copies whole.
tk::Response own_box(tk::Ui& ui, tk::Rect rect, const std::string& whole,
                     const std::vector<std::string>& lines) {
  winui::Painter p{ui, ui.layer(), rect, winui::axis()};
  winui::field_frame(p, rect, winui::kFieldReadOnly);
  const auto ink = winui::look().palette()[palette::Role::text];
  // Each line is drawn separately, but the accessible text and the copy menu below get the whole
  // checksum, without the breaks made for display.
  for (std::size_t i = 0; i < lines.size(); ++i)
    winui::text_font(p, winui::tahoma(), rect.min.x + 5, rect.min.y + 14 + kOwnLine * float(i),
                     lines[i], ink);
  tk::Response r =
      ui.interact(rect, tk::Id::with(ui.viewport_id(), "checksum-got"), tk::Sense::clicks());
  winui::focus_on_press(ui, r);
  winui::expose(ui, r, tk::Role::text_input, whole, true);
  if (r.has_focus) winui::focus_bottom(p, rect);
  winui::copy_menu(ui, r, whole);
  return r;
}

}  // namespace

std::string window_name(std::uint64_t id) {
  return "checksum-" + std::to_string(id);
}

ChecksumDialog::ChecksumDialog(std::uint64_t id, const std::optional<verify::Hash>& expected,
                               std::optional<std::filesystem::path> path)
    : text(expected ? expected->display() : std::string()), path(std::move(path)), id(id) {}

// Gives a value only when the text parses, the check has finished, the file was read and the bytes
// differ. The algorithm comes from the text, which is the one the digest was made with, because an
// edit drops the verification.
std::optional<verify::Hash> ChecksumDialog::mismatch() const {
  const auto typed = verify::Hash::parse(text);
  if (!typed) return std::nullopt;
  const auto result = result_of(verification);
  if (!result) return std::nullopt;
  const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&*result);
  if (!bytes || *bytes == typed->value) return std::nullopt;
  return verify::Hash{typed->algo, *bytes};
}

// Needs path to be set, as it is dereferenced below; body() returns earlier when it is empty. Each
// check gets a new slot, so a thread left over from an earlier text writes to its own slot and
// cannot overwrite this result.
void ChecksumDialog::start_check(const verify::Hash& expected, tk::RepaintHandle repaint) {
  auto slot = std::make_shared<Slot>();
  verification = slot;
  // A check that throws, or a thread the system refuses to start, reads as a file that could
  // not be read.
  auto failed = [slot, repaint](const kiln_tasks::Fault& fault) {
    jvr_crash::logs::log_fault(fault);
    {
      // The fault's text takes the place of the result. Without it the slot would stay empty and
      // the window would show "Checking..." for good.
      std::lock_guard hold(slot->lock);
      slot->result = Result{fault.what};
    }
    repaint.request();
  };
  kiln_tasks::start_detached("checksum", std::move(failed), run_check, *path, expected, slot,
                             closed, std::move(repaint));
}

dialogs::Outcome<verify::Hash> ChecksumDialog::show(tk::Ui& main) {
  // Worked out once, before the window, because the height depends on it. The same value goes to
  // body(), so the size and the contents of one frame agree.
  const std::optional<verify::Hash> own = mismatch();
  // The first line is already counted in the 148 pixels, so a checksum wrapped to two lines gives
  // 148 + 13 = 161.
  const float extra = own ? kOwnLine * float(own_lines(main.context(), *own).size() - 1) : 0.f;
  auto outcome = dialogs::window<verify::Hash>(
      main, window_name(id), std::string(i18n::t(kVerifyTitle)),
      {430, (own ? 148.f : 118.f) + extra}, false,
      [&](tk::Ui& ui, float width, tk::Pos2 corner) { return body(ui, width, corner, own); });
  const bool waiting = verification && !result_of(verification);
  // The flag is set only while a result is still missing. After a finished check the user has
  // already had the status in the window, and no message is needed.
  if (!dialogs::is_open(outcome) && waiting) closed->store(true);
  // Once a check was started, closing the window still hands over a readable checksum. This covers
  // a Closed outcome that did not come through the Close button in body(), which does the same.
  if (std::holds_alternative<dialogs::Closed>(outcome) && verification)
    if (auto typed = verify::Hash::parse(text)) return dialogs::Done<verify::Hash>{*typed};
  return outcome;
}

dialogs::Outcome<verify::Hash> ChecksumDialog::body(tk::Ui& ui, float width, tk::Pos2 corner,
                                                    const std::optional<verify::Hash>& own) {
  const auto& colours = theme::colors();
  winui::Painter p = body::painter(ui, corner, width);
  winui::text(p, corner.x + 11, corner.y + 21,
              i18n::t("Expected checksum (MD5, SHA-1, SHA-256, SHA-512 or CRC32):"),
              colours[Role::text]);
  const tk::Response box =
      winui::edit_light_with(ui, body::at(corner, width, 11, 31, 408, 23), text, true, false);
  // Focus is requested in the first frame only, so that the user can move on to the buttons.
  if (!focus_sent) {
    focus_sent = true;
    ui.request_focus(box.id);
  }
  const std::optional<verify::Hash> typed = verify::Hash::parse(text);
  // An older result never describes a newer text.
  if (box.changed) verification.reset();
  // Read once after the reset above, so the status line and the buttons work from the same answer
  // even if the thread finishes during this frame.
  const std::optional<Result> result = result_of(verification);

  std::string status;
  Role colour = Role::text;
  // The cases run from unreadable text through a running check and a finished one to no check at
  // all. An empty field shows no status, so a window just opened does not start with an error.
  if (!typed) {
    if (!kiln_text::trim_ascii(text).empty()) {
      status = i18n::t("Not a checksum this can read");
      colour = Role::error;
    }
  } else if (verification && !result) {
    status = i18n::t("Checking...");
    colour = Role::text_disabled;
  } else if (result) {
    if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&*result)) {
      const bool same = *bytes == typed->value;
      status = algo_filled(
          same ? "The file matches ({algorithm})" : "The file does NOT match ({algorithm})",
          typed->algo);
      colour = same ? Role::success : Role::error;
    } else {
      status = kiln_i18n::fill(i18n::t("Cannot read the file: {error}"),
                               {{"error", std::get<std::string>(*result)}});
      colour = Role::error;
    }
  } else {
    status = algo_filled(path ? "{algorithm} checksum"
                              : "{algorithm}: checked when the download "
                                "finishes",
                         typed->algo);
  }
  if (!status.empty()) {
    const tk::Rect drawn = winui::fit(p, corner.x + 11, corner.y + 72, status, colours[colour],
                                      corner.x + 419, "checksum-status");
    winui::readable(ui, drawn, "checksum-status-text", status);
  }
  float shift = 0;
  if (own) {
    const std::vector<std::string> lines = own_lines(ui.context(), *own);
    const float extra = kOwnLine * float(lines.size() - 1);
    const tk::Response got =
        own_box(ui, body::at(corner, width, 11, 80, 408, 23 + extra), own->display(), lines);
    winui::full_on_hover(ui, got.rect, "checksum-got-hover", i18n::t("The file's own checksum"));
    // The buttons move down by the same 30 pixels plus extra lines that show() added to the
    // height.
    shift = 30 + extra;
  }

  const std::array<winui::FitButton, 2> labels{winui::FitButton{path ? "Verify" : "OK", 73},
                                               winui::FitButton{path ? "Close" : "Cancel", 73}};
  const auto placed = winui::buttons_to_right(ui.context(), 419, 8, labels, 160);
  // The button stays disabled during a check, so pressing it again cannot start a second thread
  // for the same text.
  const bool checking = verification && !result;
  const bool enabled = typed && !checking;
  const tk::Response first = winui::why_disabled(
      ui,
      winui::button(ui, body::at(corner, width, placed[0].x, 87 + shift, placed[0].width, 21),
                    labels[0].label,
                    enabled ? winui::ButtonKind::default_ : winui::ButtonKind::disabled, false,
                    false, 0),
      !enabled,
      i18n::t(checking ? "Checking the file..." : "Paste the checksum the download's page gives"));
  const tk::Response second =
      winui::button(ui, body::at(corner, width, placed[1].x, 87 + shift, placed[1].width, 21),
                    labels[1].label, winui::ButtonKind::normal, false, false, 0);

  if (second.clicked || body::take_key(ui, tk::Key::Escape, true)) {
    // After a check was started, Close and Escape keep the typed checksum as the result; without
    // one they discard the edit.
    if (typed && verification) return dialogs::Done<verify::Hash>{*typed};
    return dialogs::Closed{};
  }
  const bool enter = enabled && body::take_key(ui, tk::Key::Enter, false);
  if (typed && ((enabled && first.clicked) || enter)) {
    // For a download that is not complete there is no file to hash, so OK hands over the checksum
    // at once. Otherwise the check starts and the window stays open to show its status.
    if (!path) return dialogs::Done<verify::Hash>{*typed};
    start_check(*typed, ui.context().repaint_handle());
  }
  return dialogs::Open{};
}

}  // namespace skerrydownloadmanager::checksum
