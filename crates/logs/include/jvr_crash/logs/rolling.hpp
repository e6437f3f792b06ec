#pragma once
// The log's writer: one thread owns the files, appends the lines it is handed and rolls the
// current file into numbered copies when it would pass its size.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "jvr_platform/unique_fd.hpp"
#include "kiln_queue/channel.hpp"

namespace jvr_crash::logs {

inline constexpr std::uint64_t kRollAt = 2 * 1024 * 1024;  // a file may reach exactly this
inline constexpr std::uint64_t kRolledFiles = 3;

std::filesystem::path dir(const std::filesystem::path& data);
std::filesystem::path current(const std::filesystem::path& dir, std::string_view name);
std::filesystem::path rolled(const std::filesystem::path& dir, std::string_view name,
                             std::uint64_t n);

// The writer thread's state: the folder, the name, the open current file and its size.
class Inner {
 public:
  // Opens (or creates) the current file for appending; none of it is read.
  static std::optional<Inner> open(std::filesystem::path folder, std::string name);

  // Writes one whole line, rolling first when it would carry the file past kRollAt.
  void append(std::string_view line);
  std::uint64_t size() const { return size_; }
  bool has_file() const { return static_cast<bool>(file_); }

 private:
  Inner(std::filesystem::path folder, std::string name, jvr_platform::UniqueFd file,
        std::uint64_t size);
  void roll();

  std::filesystem::path folder_;
  std::string name_;
  jvr_platform::UniqueFd file_;
  std::uint64_t size_ = 0;
};

// The handle the loggers write through; copies feed the same thread.
class Rolling {
 public:
  struct Flush {
    kiln_queue::Sender<bool> done;
  };
  using Message = std::variant<std::string, Flush>;

  // Starts the detached writer thread ("log writer").
  static std::optional<Rolling> over(Inner inner, const std::string& name);

  // False when the writer thread is gone.
  bool write(std::string line) const;
  // Waits until every line queued before it is with the system, at most `limit`.
  void flush(std::chrono::steady_clock::duration limit) const;

 private:
  explicit Rolling(kiln_queue::Sender<Message> sender) : sender_(std::move(sender)) {}
  kiln_queue::Sender<Message> sender_;
};

}  // namespace jvr_crash::logs
