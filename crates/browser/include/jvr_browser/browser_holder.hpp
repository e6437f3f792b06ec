#pragma once
// What a native-messaging host registration points to.

#include <filesystem>
#include <string_view>
#include <utility>
#include <variant>

namespace jvr_browser::browsers {

// The member of a native-messaging manifest that names the host program.
inline constexpr std::string_view kManifestProgram = "path";

// The manifest names a program file that exists.
struct Alive {
  std::filesystem::path program;
  bool operator==(const Alive&) const = default;
};
// The manifest is missing, unreadable or names no program.
struct ManifestGone {
  std::filesystem::path manifest;
  bool operator==(const ManifestGone&) const = default;
};
// The program the manifest names is missing or no regular file.
struct ProgramGone {
  std::filesystem::path program;
  bool operator==(const ProgramGone&) const = default;
};

class Holder {
 public:
  using State = std::variant<Alive, ManifestGone, ProgramGone>;

  explicit Holder(State state) : state_(std::move(state)) {}

  // Reads the manifest's "path"; a relative one counts from the manifest's folder.
  static Holder of(const std::filesystem::path& manifest);

  const State& state() const { return state_; }
  bool alive() const { return std::holds_alternative<Alive>(state_); }
  // The program path, or the manifest path for ManifestGone.
  const std::filesystem::path& path() const;

  bool operator==(const Holder&) const = default;

 private:
  State state_;
};

// The manifest path a registry value names: trimmed, then stripped of double quotes at both ends.
std::filesystem::path registered_manifest(std::string_view value);

}  // namespace jvr_browser::browsers
