/*
 * Times the stretches outside the program's own work, with since_ empty while that work runs, and
 * compares a recorded loss with the present.
 */
#include "skerrydownloadmanager/renderer/first_frame.hpp"
#include "kiln_text/ascii.hpp"

#include <cctype>
#include <charconv>

namespace skerrydownloadmanager::renderer {

void FirstFrameClock::own_work_begin(Instant now) {
  // A second begin without an end adds nothing and the first end resumes counting, so pairs don't
  // nest.
  if (!since_) return;
  counted_ += now - *since_;
  since_.reset();
}

void FirstFrameClock::own_work_end(Instant now) {
  if (!since_) since_ = now;
}

// Started at 0 s, with own work from 2 s to 5 s, the clock counts 3 s when asked at 6 s.
FirstFrameClock::Span FirstFrameClock::counted(Instant now) const {
  return counted_ + (since_ ? now - *since_ : Span{});
}

bool lost_twice(std::optional<std::string_view> last_lost_text, std::int64_t now) {
  if (!last_lost_text) return false;
  std::string_view t = kiln_text::trim_ascii(*last_lost_text);
  if (t.starts_with('+')) t.remove_prefix(1);
  if (t.empty() || !std::isdigit(static_cast<unsigned char>(t.front()))) return false;
  std::uint64_t last = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), last);
  if (ec != std::errc{} || end != t.data() + t.size()) return false;
  // A recorded time in the future counts as just now.
  const std::uint64_t at = now < 0 ? 0 : static_cast<std::uint64_t>(now);
  const std::uint64_t since = at > last ? at - last : 0;
  // A loss 599 s ago counts, one 600 s ago does not.
  return since < static_cast<std::uint64_t>(kLostAgainWithin);
}

}  // namespace skerrydownloadmanager::renderer
