#pragma once
// The first-frame clock counts only time spent outside the program's own work, so slow start-up
// work is not blamed on the driver; and the rule that turns a second lost device into a failure.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace skerrydownloadmanager::renderer {

class FirstFrameClock {
 public:
  using Instant = std::chrono::steady_clock::time_point;
  using Span = std::chrono::steady_clock::duration;

  // Starts running at `now` with nothing counted.
  explicit FirstFrameClock(Instant now) : since_(now) {}

  void own_work_begin(Instant now);
  void own_work_end(Instant now);
  Span counted(Instant now) const;

 private:
  std::optional<Instant> since_;
  Span counted_{};
};

inline constexpr std::chrono::seconds kFirstFrameLimit{10};
inline constexpr std::int64_t kLostAgainWithin = 600;  // seconds

// Whether a device lost at `now` (Unix seconds) follows the loss the "direct3d-lost" text
// records closely enough to count as lost twice.
bool lost_twice(std::optional<std::string_view> last_lost_text, std::int64_t now);

}  // namespace skerrydownloadmanager::renderer
