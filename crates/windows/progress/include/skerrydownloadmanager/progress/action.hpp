#pragma once
// What the progress window hands the dialog pass in a frame: one action, or none. Apart from
// the window's header, so that the controller names it without the window.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace skerrydownloadmanager::progress {

namespace action {
struct None {
  bool operator==(const None&) const = default;
};
struct Pause {
  bool operator==(const Pause&) const = default;
};
struct Resume {
  bool operator==(const Resume&) const = default;
};
struct Cancel {
  bool operator==(const Cancel&) const = default;
};
// Bytes per second; none: no limit. `remember` keeps it as the download's own limit.
struct SpeedLimit {
  std::optional<std::uint64_t> rate;
  bool remember = false;
  bool operator==(const SpeedLimit&) const = default;
};
struct UploadLimit {
  std::optional<std::uint64_t> rate;
  bool operator==(const UploadLimit&) const = default;
};
struct ChooseFiles {
  std::vector<std::uint64_t> files;
  std::optional<std::uint64_t> bytes;
  bool all = false;
  bool operator==(const ChooseFiles&) const = default;
};
// The name the file takes when the download completes; none: it keeps its name.
struct Rename {
  std::optional<std::string> name;
  bool operator==(const Rename&) const = default;
};
struct Close {
  bool operator==(const Close&) const = default;
};
struct Hide {
  bool operator==(const Hide&) const = default;
};
}  // namespace action

using Action = std::variant<action::None, action::Pause, action::Resume, action::Cancel,
                            action::SpeedLimit, action::UploadLimit, action::ChooseFiles,
                            action::Rename, action::Close, action::Hide>;

inline bool is_none(const Action& a) {
  return std::holds_alternative<action::None>(a);
}

}  // namespace skerrydownloadmanager::progress
