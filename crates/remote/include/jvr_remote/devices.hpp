#pragma once
// The phones paired with the remote control: the list in memory and its file, which keeps a
// digest of each device's token, never the token.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jvr_remote::devices {

struct Device {
  std::string id;          // 8 lower-case hex digits, unique in the list
  std::string name;        // cleaned
  std::int64_t added = 0;  // seconds since 1970
  std::int64_t seen = 0;
  std::string hash;  // of the token

  bool operator==(const Device&) const = default;
};

// SHA-256 of the text as 64 lower-case hex digits.
std::string hash(std::string_view text);
// Bytes from the system's random generator; the process ends when it fails.
std::vector<unsigned char> random(std::size_t count);
// Without control characters, at most 40 characters, trimmed; "?" when nothing is left.
std::string clean_name(std::string_view text);
// The wall clock in whole seconds since 1970, 0 before it.
std::int64_t now_seconds();

struct Added {
  Device device;
  std::string token;  // 64 lower-case hex digits
};

class Devices {
 public:
  // The list kept in the file; empty when it is missing or damaged. No path: nothing is saved.
  static Devices load(std::optional<std::filesystem::path> path, std::int64_t now);

  Added add(std::string_view name, std::int64_t now);
  // Saves when a device was removed.
  void remove(std::string_view id, std::int64_t now);
  // The device whose hash the token's is, its `seen` set to now; saves when the last save
  // attempt is 601 seconds or more ago. Every stored hash is compared in full.
  std::optional<Device> authenticate(std::string_view token, std::int64_t now);
  // A failed write is logged; the list stays as it is.
  void save(std::int64_t now);

  const std::vector<Device>& list() const { return list_; }
  std::int64_t last_save() const { return last_save_; }

 private:
  std::vector<Device> list_;
  std::optional<std::filesystem::path> path_;
  std::int64_t last_save_ = 0;
};

}  // namespace jvr_remote::devices
