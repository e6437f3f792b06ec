#pragma once
// The list file downloads.json: its format, its safety copies, the loader with its recovery,
// and the blocked-path register that keeps an unreadable list from being overwritten.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_platform/io_error.hpp"
#include "skerrydownloadmanager/list/layout.hpp"
#include "skerrydownloadmanager/model/item.hpp"
#include "skerrydownloadmanager/queue/queue.hpp"
#include "skerrydownloadmanager/store/encoded.hpp"
#include "skerrydownloadmanager/store/item_cache.hpp"
#include "skerrydownloadmanager/store/saver.hpp"
#include "skerrydownloadmanager/store/settings_member.hpp"

namespace skerrydownloadmanager::store {

inline constexpr std::uint32_t kVersion = 2;
inline constexpr const char* kListFile = "downloads.json";

// What a list file holds.
struct ListFile {
  std::uint32_t version = 0;
  std::uint64_t next_id = 0;
  std::vector<model::Item> items;
  std::optional<list::Layout> columns;  // none when the file held none or a bad one
  SettingsRecord settings = SettingsRecord::defaults();
  std::vector<queue::Queue> queues;
};

// What the program starts from.
struct Loaded {
  SettingsRecord settings = SettingsRecord::defaults();
  std::vector<model::Item> items;
  std::vector<queue::Queue> queues;
  std::optional<list::Layout> columns;
  std::uint64_t next_id = 1;
  // When the list file could not be used and a copy (or nothing) was loaded instead: what
  // happened, as the sentence the user is told.
  std::optional<std::string> recovery;
};

// downloads.json in the data folder; none when there is no data folder.
std::optional<std::filesystem::path> path();
// downloads.json.bak, downloads.json.<n>.bak, downloads.json.corrupt-<seconds>.
std::filesystem::path backup_path(const std::filesystem::path& list);
std::filesystem::path generation_path(const std::filesystem::path& list, unsigned n);
std::filesystem::path corrupt_path(const std::filesystem::path& list, std::int64_t unix_seconds);

// A leading byte-order mark is dropped; then the whole text is the list's object.
std::expected<ListFile, std::string> parse_bytes(std::string_view bytes);
// The first of .bak, .1.bak, .2.bak that reads and parses.
std::optional<ListFile> newest_generation(const std::filesystem::path& list);

// The bytes of the list file, every secret sealed or a keychain reference; refused for a path
// in the blocked-path register. A sign-in that could not be sealed is left out and `notice`
// (when given) receives the sentence that tells the user; it is reset otherwise.
jvr_platform::IoResult<std::string> encode(const std::filesystem::path& list, std::uint64_t next_id,
                                           std::span<const model::Item> items,
                                           const std::optional<list::Layout>& columns,
                                           const SettingsRecord& settings,
                                           std::span<const queue::Queue> queues,
                                           std::optional<std::string>* notice = nullptr);
// encode, with the unchanged items' bytes taken from `cache` (which then holds the new ones):
// the same bytes in pieces.
jvr_platform::IoResult<Encoded> encode(ItemCache& cache, const std::filesystem::path& list,
                                       std::uint64_t next_id, std::span<const model::Item> items,
                                       const std::optional<list::Layout>& columns,
                                       const SettingsRecord& settings,
                                       std::span<const queue::Queue> queues,
                                       std::optional<std::string>* notice = nullptr);
// encode with `cache`, each step of the pieces handed to `saver` as it is made: the saver's
// thread writes the first steps while the last are encoded, and replaces the file only once
// they are all written. The write's number; on an error the write the saver was given ends
// without a result, and the list file stays as it was.
jvr_platform::IoResult<std::uint64_t> encode_to(
    Saver& saver, ItemCache& cache, const std::filesystem::path& list, std::uint64_t next_id,
    std::span<const model::Item> items, const std::optional<list::Layout>& columns,
    const SettingsRecord& settings, std::span<const queue::Queue> queues,
    std::optional<std::string>* notice = nullptr);
// Keeps the copies, then replaces the list file (mode 0600, like every copy).
jvr_platform::IoResult<void> write(const std::filesystem::path& list, std::string_view bytes);
// The same for bytes in pieces, written as they lie: a long list is never joined in memory.
jvr_platform::IoResult<void> write(const std::filesystem::path& list, const Encoded& bytes);
// encode, then write, at path().
jvr_platform::IoResult<void> save(std::uint64_t next_id, std::span<const model::Item> items,
                                  const std::optional<list::Layout>& columns,
                                  const SettingsRecord& settings,
                                  std::span<const queue::Queue> queues,
                                  std::optional<std::string>* notice = nullptr);

// Reads the list at start; never fails (a copy, else the defaults).
Loaded load();
Loaded load_from(const std::filesystem::path& list);

// Only the settings member (default settings when it is absent); none when unreadable.
std::optional<SettingsRecord> settings_only(const std::filesystem::path& list);

// The reason saving to this path is refused for the rest of the run, if it is.
std::optional<std::string> blocked_reason(const std::filesystem::path& list);

inline constexpr std::string_view kUnreadableAtStart =
    "the download list could not be read at start; not overwriting it";
inline constexpr std::string_view kNewerVersion =
    "the download list was saved by a newer version of JVR; not overwriting it";

}  // namespace skerrydownloadmanager::store
