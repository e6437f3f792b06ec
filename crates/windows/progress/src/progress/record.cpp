// The window's record: its rename fields, its number fields, its when-done order and what a
// frame returns when its body asked for nothing.
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "skerry_rename/name.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/i18n/numbers.hpp"
#include "skerrydownloadmanager/model/texts.hpp"
#include "skerrydownloadmanager/progress/progress.hpp"

namespace skerrydownloadmanager::progress {
namespace {

constexpr std::uint64_t kKilo = 1024;
constexpr auto kAutosave = std::chrono::seconds(3);

// A valid name or none for a blank text; nullopt-of-optional when invalid.
std::optional<std::optional<std::string>> checked_name(std::string_view text) {
  auto valid = deferred_rename::validate_name(text);
  if (valid) return std::optional<std::string>(std::move(*valid));
  if (valid.error() == deferred_rename::NameProblem::Empty)
    return std::optional<std::string>(std::nullopt);
  return std::nullopt;
}

}  // namespace

std::uint64_t kb_to_bytes(std::uint64_t kb) {
  constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
  // Saturates instead of wrapping. The bound is tested by division because the product itself
  // could already have overflowed.
  return kb > kMost / kKilo ? kMost : kb * kKilo;
}

std::string digits_only(std::string_view text) {
  std::string out;
  for (const char c : text)
    if (c >= '0' && c <= '9') out += c;
  return out;
}

// Accepts the field as a whole or not at all: "20" and "+20" give 20, while an empty text, "2x" or
// a number too big for 64 bits gives 0, which the decide methods treat as no usable number. The
// plus is removed by hand because from_chars rejects it.
std::uint64_t field_value(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return 0;
  return value;
}

// Rounds down but gives at least 1: 1536 becomes "1" and so does 500, since a field holding 0
// would count as empty.
std::string kb_text(std::uint64_t bytes_per_second) {
  return std::to_string(bytes_per_second < kKilo ? 1 : bytes_per_second / kKilo);
}

std::string window_title(const model::Item& item) {
  const std::string name = i18n::isolate(item.file_name);
  const auto f = item.fraction();
  if (!f) return name;
  // Floored so that 0.999 reads 99% and not 100%; clamped before the cast, as converting an
  // out-of-range double to an integer is undefined.
  const double p = std::clamp(std::floor(*f * 100), 0.0, 4294967295.0);
  return std::to_string(static_cast<std::uint64_t>(p)) + "% " + name;
}

std::string downloaded_text(std::uint64_t bytes, std::optional<double> fraction) {
  std::string text = model::size3(bytes);
  if (!fraction) return text;
  if (i18n::code() == "en") {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", *fraction * 100);
    return text + " ( " + buf + " % )";
  }
  return text + " ( " + i18n::percent(*fraction, 2) + " )";
}

std::string sentence_start(std::string_view text) {
  if (text.empty()) return {};
  icu::UnicodeString s =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), std::int32_t(text.size())));
  // Steps over one whole code point, so a letter stored as a surrogate pair is not split.
  const std::int32_t first_end = s.moveIndex32(0, 1);
  icu::UnicodeString head(s, 0, first_end);
  head.toUpper(icu::Locale(i18n::code().c_str()));
  std::string out;
  head.append(s, first_end, s.length() - first_end).toUTF8String(out);
  return out;
}

Progress Progress::make(std::uint64_t id, bool show_complete) {
  Progress p;
  p.id = id;
  p.show_complete = show_complete;
  return p;
}

void Progress::show_tab(std::string_view name) {
  constexpr std::string_view kTabs[] = {"status", "limit", "done"};
  constexpr std::string_view kTorrent[] = {"files", "peers", "trackers", "pieces", "general"};
  for (std::uint8_t i = 0; i < std::size(kTabs); ++i)
    if (name == kTabs[i]) {
      current_tab = i;
      // Asking for a tab by name also brings it back if it was hidden.
      std::erase(hidden_tabs, i);
      return;
    }
  for (std::uint8_t i = 0; i < std::size(kTorrent); ++i)
    if (name == kTorrent[i]) {
      torrent_tab = i;
      details_shown = true;
      return;
    }
}

// The name is copied before it is moved: pending_name keeps the choice for later comparison, while
// rename_request carries it out through take_pending. An absent name is a request too, to drop the
// rename.
void Progress::commit_rename(std::optional<std::string> name) {
  pending_name = name;
  rename_edited_at.reset();
  saved = name.has_value();
  rename_request = std::move(name);
}

// Returns how long to wait before asking again, or nothing when no edit is left to save. An edit
// made 1 s ago gives 2 s; from 3 s on it is committed.
std::optional<Progress::Clock::duration> Progress::poll_rename_autosave(Clock::time_point now) {
  if (!rename_edited_at) return std::nullopt;
  auto value = checked_name(rename_text);
  if (!value) {
    rename_edited_at.reset();
    return std::nullopt;
  }
  if (*value == pending_name) {
    rename_edited_at.reset();
    saved = value->has_value();
    return std::nullopt;
  }
  const auto waited = now - *rename_edited_at;
  if (waited < kAutosave) return kAutosave - waited;
  commit_rename(std::move(*value));
  return std::nullopt;
}

// Takes the item's name on the first call, and later just when it differs from pending_name with
// no edit or request under way; otherwise it would overwrite text the user is typing.
void Progress::sync_rename_from_item(const model::Item& item) {
  if (rename_synced &&
      (rename_edited_at || rename_request || item.rename_on_complete == pending_name))
    return;
  pending_name = item.rename_on_complete;
  rename_text = item.rename_on_complete.value_or("");
  saved = item.rename_on_complete.has_value();
  rename_synced = true;
}

void Progress::on_rename_text_changed(Clock::time_point now) {
  auto value = checked_name(rename_text);
  if (!value) {
    saved = false;
    rename_edited_at.reset();
  } else if (*value == pending_name) {
    rename_edited_at.reset();
    saved = pending_name.has_value();
  } else {
    saved = false;
    rename_edited_at = now;
  }
}

// An absent result means that the completion dialog is wanted instead; a present one may still
// have nothing ticked.
std::optional<queue::WhenDone> Progress::when_done() const {
  if (show_complete) return std::nullopt;
  queue::WhenDone order{.hang_up = hang_up, .exit = exit_when_done};
  if (turn_off) {
    constexpr queue::TurnOff kKinds[] = {queue::TurnOff::ShutDown, queue::TurnOff::Sleep,
                                         queue::TurnOff::Hibernate};
    order.turn_off = kKinds[turn_off_kind >= 0 && turn_off_kind <= 2 ? turn_off_kind : 0];
    order.force = force_close;
  }
  return order;
}

void Progress::decide_limit(bool limiter_changed, bool remember_changed, bool committed) {
  const std::uint64_t value = field_value(limit_text);
  // A ticked limiter without a usable number stays undecided, so a tick alone does not send a
  // limit of zero; committing a number later sends it. Typing 50 gives 51200 bytes along with the
  // remember flag, and unticking gives an absent limit.
  const bool ticked_empty = use_limiter && value == 0;
  if (limiter_changed || remember_changed || (committed && use_limiter)) {
    if (ticked_empty) return;
    pending_limit =
        std::pair{use_limiter ? std::optional(kb_to_bytes(value)) : std::nullopt, remember_limit};
  }
}

void Progress::decide_upload(bool uploads_changed, bool committed) {
  const std::uint64_t value = field_value(upload_text);
  if (!uploads_changed && !(committed && limit_uploads)) return;
  if (limit_uploads && value == 0) return;
  pending_upload = limit_uploads ? std::optional(kb_to_bytes(value)) : std::nullopt;
}

// Hands out one request per call and empties its slot, so that it goes out once. Limits come
// before pending_action because show sets a click aside there until a typed limit has gone; a
// rename comes last.
Action Progress::take_pending() {
  if (auto limit = std::exchange(pending_limit, std::nullopt))
    return action::SpeedLimit{limit->first, limit->second};
  if (auto upload = std::exchange(pending_upload, std::nullopt))
    return action::UploadLimit{*upload};
  if (auto waiting = std::exchange(pending_action, std::nullopt)) return std::move(*waiting);
  if (auto rename = std::exchange(rename_request, std::nullopt))
    return action::Rename{std::move(*rename)};
  return action::None{};
}

}  // namespace skerrydownloadmanager::progress
