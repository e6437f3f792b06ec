#pragma once
// What crosses between the extraction component and its caller: the options of one run, its
// result, its failures, the format found and where the items go.

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kiln_os/io_error.hpp"

namespace jvr_extract {

enum class Layout : std::uint8_t {
  FolderWhenSeveral,  // a folder named after the archive when it holds two or more items
  AlwaysFolder,
  Straight,
};

enum class Kind : std::uint8_t { Zip, SevenZip, Rar, Tar, TarGz, TarXz, Gz, Xz };

// The options of one extraction; the component only reads them.
struct Policy {
  std::filesystem::path target;
  std::optional<std::string> password;
  std::optional<std::filesystem::path> seven_zip;
  std::optional<std::filesystem::path> mossbrook;
  std::optional<std::filesystem::path> runs;
  std::function<void(const std::filesystem::path&)> mark;  // once per file placed
  std::uint64_t max_bytes = UINT64_MAX;
  std::uint64_t max_entries = 100000;
  std::uint64_t max_depth = 64;
  std::shared_ptr<const std::atomic<bool>> stop;  // absent: never stopped
  bool in_place = false;
  Layout layout = Layout::FolderWhenSeveral;
  // What was placed is told in a record beside the target (Report.record) that the caller
  // removes once it has kept the result.
  bool keep_result = false;
};

// An entry left out and why.
struct Skipped {
  std::string name;
  std::string reason;
  bool operator==(const Skipped&) const = default;
};

struct Report {
  std::filesystem::path folder;
  std::vector<Skipped> skipped;
  std::optional<std::filesystem::path> left_in;
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
  std::uint64_t renamed = 0;
  bool in_place = false;
  // The record beside the target that tells of this result until the caller has kept it, so
  // that the result outlives a process ended right after placing.
  std::optional<std::filesystem::path> record;
};

// One failure of an extraction.
class Error {
 public:
  struct NeedsPassword {};
  struct WrongPassword {};
  struct VolumeMissing {
    std::uint32_t number = 0;  // 0 when unknown
  };
  struct Damaged {
    std::string text;
  };
  struct TooBig {
    std::uint64_t size = 0;
    std::uint64_t limit = 0;
  };
  struct TooManyEntries {};
  struct NoSevenZip {};
  struct NoSpace {
    std::string text;
  };
  struct StoppedPartway {
    std::filesystem::path folder;
  };
  struct MoveStopped {
    std::string error;
    std::filesystem::path to;
    std::filesystem::path left;
  };
  struct NotAnArchive {};
  struct Stopped {};
  struct Io {
    kiln_os::IoError error;
  };

  using Value =
      std::variant<NeedsPassword, WrongPassword, VolumeMissing, Damaged, TooBig, TooManyEntries,
                   NoSevenZip, NoSpace, StoppedPartway, MoveStopped, NotAnArchive, Stopped, Io>;

  template <class V>
  requires std::is_constructible_v<Value, V&&> Error(V&& value)
      : value_(std::forward<V>(value)) {}  // NOLINT: a variant converts implicitly

  const Value& value() const { return value_; }
  template <class V>
  bool is() const {
    return std::holds_alternative<V>(value_);
  }
  template <class V>
  const V* get() const {
    return std::get_if<V>(&value_);
  }

  // The failure in plain words, for logs and test messages.
  std::string describe() const;

 private:
  Value value_;
};

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> io_failure(kiln_os::IoError error) {
  return std::unexpected(Error(Error::Io{std::move(error)}));
}

}  // namespace jvr_extract
