#pragma once
// The Speed Limiter settings: the per-file limit, the total limit and when they apply. The
// answer is written back into the settings by the dialog pass.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"
#include "skerrydownloadmanager/settings/settings.hpp"

namespace skerrydownloadmanager::dialogs {

// Limits are in KBytes per second.
inline constexpr std::uint64_t kLeastLimit = 1;
inline constexpr std::uint64_t kMostLimit = 9'999'999;

// Each field is named after the setting it is written back to.
struct SpeedChoice {
  std::uint64_t speed_limit_kb = 0;
  bool limiter_on_startup = false;
  bool global_limit_on = false;
  std::uint64_t global_limit_kb = 0;
  bool global_only_active = false;

  bool operator==(const SpeedChoice&) const = default;
};

// Whether a limit box's text is a limit as typed: an optional "+" and digits within the range.
bool limit_reads(std::string_view text);

struct SpeedSettings {
  std::string per_file;
  std::string total;
  bool startup = false;
  bool total_on = false;
  bool only_active = false;
  bool focus_asked = false;  // the per-file box took the keyboard on the first frame

  static SpeedSettings make(const settings::Settings& s);
  // The answer OK gives; none while a box holds no limit, since OK is disabled then.
  std::optional<SpeedChoice> choice() const;
  Outcome<SpeedChoice> show(tk::Ui& main);
};

// The notice that the download limit stopped the downloads; its two lines come translated and
// filled.
struct LimitNotice {
  std::string first;
  std::string second;

  Outcome<Nothing> show(tk::Ui& main);
};

}  // namespace skerrydownloadmanager::dialogs
