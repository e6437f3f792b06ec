#pragma once
// The resume state file `<file>.jvr.json`: all that is needed to continue a stopped download.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "jvr_engine/planner/planner.hpp"
#include "jvr_engine/state/validators.hpp"
#include "jvr_engine/url/url.hpp"
#include "jvr_engine/verify/hash.hpp"
#include "jvr_platform/io_error.hpp"

namespace jvr_engine::state {

// The destination with ".jvr.json" appended to its whole name.
std::filesystem::path state_path(const std::filesystem::path& dest);

struct ResumeState {
  std::uint32_t version = 1;
  url::Url url;        // the address the download was started with
  url::Url final_url;  // where the data comes from now
  std::filesystem::path dest;
  std::uint64_t size = 0;
  Validators validators;
  std::optional<std::string> validator;  // of older files: converted on load, never written
  std::vector<planner::SavedSegment> segments;
  std::optional<std::string> content_type;
  std::optional<verify::Hash> checksum;
  bool asked_as_jvr = false;
  bool final_get = false;
  bool browser_like = false;
  // The address's sign-in as the caller sealed it, for the caller to open on a resume: the
  // engine only carries it. Written only when there is one.
  std::optional<std::string> login;

  // Blocking. The error is a finished sentence beginning with the path.
  static std::expected<ResumeState, std::string> load(const std::filesystem::path& path);

  // Replaces the file as a whole, readable by its owner only: the addresses may carry a login
  // or a token. Blocking.
  jvr_platform::IoResult<void> write(const std::filesystem::path& path) const;

  // Flushes the part file first, so that the file never claims bytes that are not on disk; a
  // failed flush leaves the record and the file as they were. Segments that claim no byte need
  // no flush. `part_fd` stays the caller's.
  jvr_platform::IoResult<void> save(const std::filesystem::path& path,
                                    std::vector<planner::SavedSegment> segments, int part_fd);
  // The same with the part file's own flush.
  jvr_platform::IoResult<void> save(const std::filesystem::path& path,
                                    std::vector<planner::SavedSegment> segments,
                                    const std::function<jvr_platform::IoResult<void>()>& flush);
  jvr_platform::IoResult<void> save(const std::filesystem::path& path,
                                    std::vector<planner::SavedSegment> segments,
                                    const std::filesystem::path& part_file);

  // Bytes already on disk.
  std::uint64_t downloaded() const;

  bool operator==(const ResumeState&) const = default;
};

}  // namespace jvr_engine::state
