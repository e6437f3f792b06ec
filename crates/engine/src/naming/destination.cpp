/*
 * Finds file names that nothing holds yet: a wanted name is tried plain, then with a number, until
 * a candidate clears both the disk and a process-wide set of reserved paths. unique_path only
 * looks; claim adds a reservation and starts over when another thread got in between, and a
 * Reservation gives its path back when it is released or destroyed. stem_place and Stems compare
 * lowercased stems instead, so files that differ only in case or extension clash too. Stems lists
 * the folder once and remembers its own picks, which suits placing many names in a row.
 */
#include "jvr_engine/naming/destination.hpp"

#include <unicode/unistr.h>

#include <algorithm>
#include <mutex>
#include <system_error>
#include <utility>

#include "jvr_engine/naming/cut.hpp"
#include "jvr_engine/naming/fit.hpp"
#include "jvr_engine/naming/limits.hpp"
#include "jvr_engine/naming/part_lock.hpp"
#include "naming/words.hpp"

namespace jvr_engine::naming {
namespace {

struct Active {
  std::mutex mutex;
  // Paths match by their components, without asking the disk: "a/./b" and "a/b" are two entries.
  std::set<std::filesystem::path> paths;
};

// Built on the first call, which the language makes thread-safe. Whoever touches paths must hold
// the mutex.
Active& active() {
  static Active set;
  return set;
}

constexpr std::size_t kNameRoom = kNameLimit - kSuffixRoom;

// stem + " (n)" + ext, the stem cut so that the part-file name stays within the name limit.
std::string numbered(std::string_view stem, std::uint32_t n, std::string_view ext) {
  std::string tail = n == 0 ? std::string(ext) : number_suffix(n) + std::string(ext);
  std::string name = std::string(stem) + tail;
  if (name.size() <= kNameRoom) return name;
  // A tail this long leaves no room for the stem, and the subtraction below could wrap around, so
  // the whole name is cut instead.
  if (tail.size() >= kNameRoom) return clamp_to(name, kNameRoom);
  std::string short_stem = cut(stem, kNameRoom - tail.size());
  // Without any stem left the name would be the bare tail, such as " (2).txt".
  if (short_stem.empty()) return clamp_to(name, kNameRoom);
  return short_stem + tail;
}

// Anything there, a dangling link included, and anything that cannot be checked.
bool occupied(const std::filesystem::path& path) {
  // A missing entry can arrive as an error code or as a status type, so both are read.
  std::error_code error;
  auto status = std::filesystem::symlink_status(path, error);
  if (error) return error != std::errc::no_such_file_or_directory;
  return status.type() != std::filesystem::file_type::not_found;
}

// A part file blocks the name even when the finished file is not there yet, unless orphan_part
// finds it without a state file and without a lock.
bool taken(const std::filesystem::path& path) {
  return occupied(path) || (occupied(part_path(path)) && !orphan_part(path)) || is_reserved(path);
}

std::string unicode_lower(std::string_view text) {
  std::string out;
  icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
      .toLower()
      .toUTF8String(out);
  return out;
}

// Gives whatever could be listed: nothing for a folder that cannot be opened, the entries read so
// far when a later step fails.
std::vector<std::string> entry_names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error) return names;
  for (std::filesystem::directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    // Names on disk need not be valid UTF-8, so they are repaired before ICU lowercases them.
    names.push_back(unicode_lower(lossy(it->path().filename().string())));
  }
  return names;
}

}  // namespace

std::string message(PlaceError error) {
  switch (error) {
    case PlaceError::NoFreeName:
      return "no free file name is left in the folder (" + std::to_string(kMaxNumbered) +
             " numbered names are taken)";
  }
  return "no free file name";
}

// += extends the last component, so "a/b.zip" gives "a/b.zip.jvr.part"; /= would start a new one.
std::filesystem::path part_path(const std::filesystem::path& destination) {
  std::filesystem::path part = destination;
  part += ".jvr.part";
  return part;
}

// The source stops holding the path, so that only one of the two objects gives it back.
Reservation::Reservation(Reservation&& other) noexcept
    : path_(std::move(other.path_)), held_(std::exchange(other.held_, false)) {}

Reservation& Reservation::operator=(Reservation&& other) noexcept {
  // On self-assignment release() would give up the very path that is to be kept.
  if (this != &other) {
    release();
    path_ = std::move(other.path_);
    held_ = std::exchange(other.held_, false);
  }
  return *this;
}

Reservation::~Reservation() {
  release();
}

// Can be called repeatedly: the flag falls first, so a later call, the destructor's included,
// leaves the set alone.
void Reservation::release() {
  if (!held_) return;
  held_ = false;
  Active& set = active();
  std::lock_guard lock(set.mutex);
  set.paths.erase(path_);
}

bool is_reserved(const std::filesystem::path& path) {
  Active& set = active();
  std::lock_guard lock(set.mutex);
  return set.paths.contains(path);
}

std::optional<Reservation> reserve(const std::filesystem::path& path) {
  Active& set = active();
  {
    std::lock_guard lock(set.mutex);
    // The insert is test and entry in one step under the lock, so of two threads asking for the
    // same path exactly one gets it.
    if (!set.paths.insert(path).second) return std::nullopt;
  }
  return Reservation(path);
}

// The answer is only a snapshot, as nothing is held when it returns. Number 0 is the plain name,
// so kMaxNumbered + 1 candidates are tried.
std::expected<std::filesystem::path, PlaceError> unique_path(const std::filesystem::path& folder,
                                                             std::string_view name) {
  StemExt parts = stem_and_ext(name);
  for (std::uint32_t n = 0; n <= kMaxNumbered; ++n) {
    std::filesystem::path candidate = folder / numbered(parts.stem, n, parts.ext);
    if (!taken(candidate)) return candidate;
  }
  return std::unexpected(PlaceError::NoFreeName);
}

std::expected<std::filesystem::path, PlaceError> destination(const std::filesystem::path& folder,
                                                             std::string_view name) {
  // fitted hands the name back unchanged when the folder leaves too little room. claim does no
  // such fitting and takes the name as it comes.
  return unique_path(folder, fitted(folder, name));
}

std::expected<Claim, PlaceError> claim(const std::filesystem::path& folder, std::string_view name) {
  // Each lost race means another thread now holds a name, so the retries are bounded too.
  for (std::uint32_t attempt = 0; attempt <= kMaxNumbered; ++attempt) {
    auto path = unique_path(folder, name);
    if (!path) return std::unexpected(path.error());
    // Nothing held means that the path was reserved after unique_path looked; the next round sees
    // it as taken and moves on.
    if (auto held = reserve(*path)) return Claim{std::move(*path), std::move(*held)};
  }
  return std::unexpected(PlaceError::NoFreeName);
}

std::expected<std::filesystem::path, PlaceError> stem_place(const std::filesystem::path& folder,
                                                            std::string_view name,
                                                            const AcceptStem& accept) {
  StemExt parts = stem_and_ext(name);
  std::vector<std::string> entries = entry_names(folder);
  for (std::uint32_t n = 0; n <= kMaxNumbered; ++n) {
    std::string file = numbered(parts.stem, n, parts.ext);
    // numbered may have shortened the stem and added a number, so the stem is read back from the
    // finished name.
    std::string stem = file.substr(0, file.size() - parts.ext.size());
    std::string lower = unicode_lower(stem);
    // The stem "film" clashes with "film", "film.mkv" and "film.en.srt", but not with
    // "filmed.mkv", thanks to the dot.
    bool clash = std::ranges::any_of(entries, [&](const std::string& entry) {
      return entry == lower || entry.starts_with(lower + ".");
    });
    if (clash || is_reserved(folder / file) || (accept && !accept(stem))) continue;
    return folder / file;
  }
  return std::unexpected(PlaceError::NoFreeName);
}

std::expected<std::filesystem::path, PlaceError> stem_destination(
    const std::filesystem::path& folder, std::string_view name, const AcceptStem& accept) {
  // Must stay alive during the call below, which gets a view into it.
  auto fitted_name = fit_stem(folder, name);
  return stem_place(folder, fitted_name ? std::string_view(*fitted_name) : name, accept);
}

Stems::Stems(std::filesystem::path folder_in, const std::vector<std::string>& extra)
    : folder(std::move(folder_in)) {
  for (const std::string& entry : entry_names(folder)) {
    // "film.en.srt" enters "film", "film.en" and then the whole name, so pick needs one lookup
    // where stem_place scans the entries.
    for (std::size_t dot = entry.find('.'); dot != std::string::npos;
         dot = entry.find('.', dot + 1)) {
      taken.insert(entry.substr(0, dot));
    }
    taken.insert(entry);
  }
  // Extra names go in whole, without being split at their dots.
  for (const std::string& name : extra)
    taken.insert(unicode_lower(name));
}

std::expected<std::filesystem::path, PlaceError> Stems::pick(std::string_view name) {
  auto fitted_name = fit_stem(folder, name);
  StemExt parts = stem_and_ext(fitted_name ? std::string_view(*fitted_name) : name);
  // Taken stems are never given back, so the numbers below `from` are still not free.
  std::uint32_t& from = next[unicode_lower(parts.stem)];
  for (std::uint32_t n = from; n <= kMaxNumbered; ++n) {
    std::string file = numbered(parts.stem, n, parts.ext);
    std::string lower = unicode_lower(file.substr(0, file.size() - parts.ext.size()));
    if (taken.contains(lower) || is_reserved(folder / file)) continue;
    taken.insert(std::move(lower));
    // With "film" and "film (1)" taken, the first pick gets number 2 and the next search for this
    // stem starts at 3.
    from = n + 1;
    return folder / file;
  }
  // One past the last number makes later picks of this stem fail without a search.
  from = kMaxNumbered + 1;
  return std::unexpected(PlaceError::NoFreeName);
}

}  // namespace jvr_engine::naming
