#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <unordered_map>
#include <unordered_set>

#include "jvr_browser/capture_rules.hpp"
#include "jvr_engine/naming/destination.hpp"
#include "jvr_engine/state/resume_state.hpp"
#include "kiln_atomic/atomic_write.hpp"
#include "skerrydownloadmanager/settings/sealed.hpp"
#include "skerrydownloadmanager/store/list_file.hpp"
#include "store/blocked.hpp"
#include "store/files.hpp"
#include "store/kept_json.hpp"
#include "store/known_good.hpp"
#include "store/list_keys.hpp"
#include "store/parse.hpp"
#include "store/set_aside.hpp"

namespace skerrydownloadmanager::store {

namespace json = kiln_json;

namespace {

namespace fs = std::filesystem;

std::int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool present(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// The names in each folder that holds downloads, read once: the side files of thousands of
// items are then looked for without a system call each.
class FolderNames {
 public:
  // False only when the file surely does not exist.
  bool maybe(const fs::path& file) { return maybe(std::string_view(file.native())); }
  bool maybe(std::string_view text) {
    // Split as text: taking paths apart piece by piece costs more than the look-up itself.
    const auto slash = text.rfind('/');
    const std::string_view folder = slash == std::string_view::npos
                                        ? std::string_view()
                                        : text.substr(0, slash == 0 ? 1 : slash);
    const std::string_view name = slash == std::string_view::npos ? text : text.substr(slash + 1);
    auto it = folders_.find(folder);
    if (it == folders_.end())
      it = folders_.emplace(std::string(folder), list(fs::path(folder))).first;
    return !it->second || it->second->contains(name);
  }

 private:
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>{}(text);
    }
  };
  using Names = std::unordered_set<std::string, TextHash, std::equal_to<>>;

  static std::optional<Names> list(const fs::path& folder) {
    std::error_code ec;
    Names names;
    fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec);
    if (ec) {
      // A missing folder holds nothing; one we cannot list is asked file by file.
      if (ec == std::errc::no_such_file_or_directory) return names;
      return std::nullopt;
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) return std::nullopt;
      std::string name = it->path().filename().native();
      // What a cut state write left: nothing will ever rename it.
      if (kiln_atomic::abandoned_temp(name)) {
        std::error_code gone;
        fs::remove(it->path(), gone);
        continue;
      }
      names.insert(std::move(name));
    }
    return names;
  }

  std::unordered_map<std::string, std::optional<Names>, TextHash, std::equal_to<>> folders_;
};

// Side files of the program's former name, renamed to the current ones.
void rename_legacy(const fs::path& dest, FolderNames& names) {
  // Asked as text first: a path is taken apart as it is made, and most items have no such file.
  const std::string legacy_name = dest.native() + ".tidewell.json";
  if (!names.maybe(std::string_view(legacy_name))) return;
  const fs::path legacy_state = legacy_name;
  const fs::path legacy_part = dest.native() + ".tidewell.part";
  const auto state = jvr_engine::state::state_path(dest);
  const auto part = jvr_engine::naming::part_path(dest);
  if (!present(legacy_state) || present(state) || present(part)) return;
  std::error_code ec;
  if (present(legacy_part)) {
    fs::rename(legacy_part, part, ec);
    if (ec) return;
  }
  fs::rename(legacy_state, state, ec);
}

// The state a run left whose download this item is; none when there is none or it is another's.
std::optional<jvr_engine::state::ResumeState> own_state(const model::Item& item,
                                                        FolderNames& names) {
  const auto path = jvr_engine::state::state_path(item.dest);
  if (!names.maybe(path) || !present(path)) return std::nullopt;
  auto state = jvr_engine::state::ResumeState::load(path);
  if (!state || state->url.str() != item.url.str()) return std::nullopt;
  return std::move(*state);
}

// A download that finished after the list was last saved: its file is there at its full size
// and no part file is left. The run keeps its state until the list has it as complete, and that
// state knows the size when the list does not yet. Kinds whose last step comes after the file
// is placed (a check, a rename, a service's files) are left to run again.
bool finished_unsaved(model::Item& item, FolderNames& names) {
  if (item.checksum || item.torrent || item.gallery || item.remote || item.rename_on_complete) {
    return false;
  }
  if (!names.maybe(item.dest)) return false;
  const auto part = jvr_engine::naming::part_path(item.dest);
  if (names.maybe(part) && present(part)) return false;
  const auto state_file = jvr_engine::state::state_path(item.dest);
  const auto state = own_state(item, names);
  // Another address's state, or one that does not read: not this download's end.
  if (!state && names.maybe(state_file) && present(state_file)) return false;
  const std::optional<std::uint64_t> size = state ? std::optional(state->size) : item.size;
  if (!size || *size == 0) return false;
  std::error_code ec;
  const auto status = fs::symlink_status(item.dest, ec);
  if (ec || !fs::is_regular_file(status) || fs::file_size(item.dest, ec) != *size || ec) {
    return false;
  }
  item.size = size;
  if (state) fs::remove(state_file, ec);
  return true;
}

// A complete download's state that a crash kept from its removal.
void drop_finished_state(const model::Item& item, FolderNames& names) {
  if (item.video || !own_state(item, names) || present(jvr_engine::naming::part_path(item.dest))) {
    return;
  }
  std::error_code ec;
  fs::remove(jvr_engine::state::state_path(item.dest), ec);
}

// The progress of a stopped download, from the resume state it owns.
void take_resume_sums(model::Item& item, FolderNames& names) {
  const auto path = jvr_engine::state::state_path(item.dest);
  if (!names.maybe(path)) return;
  auto state = jvr_engine::state::ResumeState::load(path);
  if (!state || state->url.str() != item.url.str()) return;
  std::uint64_t sum = 0;
  for (const auto& s : state->segments)
    sum += s.cursor > s.start ? s.cursor - s.start : 0;
  item.downloaded = sum;
  item.size = state->size;
}

void fix_up_settings(SettingsRecord& s) {
  settings::add_missing_browsers(s);
  // A list still equal to an earlier default (in any order and case) follows the current one.
  s.auto_types = jvr_browser::capture::upgraded_types(s.auto_types);
}

void fix_up(ListFile& file) {
  FolderNames names;
  for (auto& item : file.items) {
    if (item.login) item.login->password = settings::sealed::open(item.login->password);
    if (item.status == model::Status::Complete) {
      drop_finished_state(item, names);
      continue;
    }
    if (item.status == model::Status::Downloading) item.status = model::Status::Stopped;
    if (item.video) continue;
    rename_legacy(item.dest, names);
    if (finished_unsaved(item, names)) {
      item.status = model::Status::Complete;
      item.downloaded = *item.size;
      item.error.reset();
      continue;
    }
    take_resume_sums(item, names);
  }
  if (file.version < 2) {
    for (auto& q : file.queues) {
      if (q.files_at_once == 1) q.files_at_once = 4;
    }
  }
  fix_up_settings(file.settings);
  if (file.next_id == 0) file.next_id = 1;
}

Loaded loaded_from(ListFile file) {
  fix_up(file);
  Loaded out;
  out.settings = std::move(file.settings);
  out.items = std::move(file.items);
  out.queues = std::move(file.queues);
  out.columns = std::move(file.columns);
  out.next_id = file.next_id;
  return out;
}

struct Copy {
  ListFile file;
  fs::path path;
};

std::optional<Copy> first_good_copy(const fs::path& list) {
  for (const auto& copy : {backup_path(list), generation_path(list, 1), generation_path(list, 2)}) {
    auto bytes = map_whole(copy);
    if (!bytes) continue;
    if (auto parsed = parse_bytes(bytes->view())) return Copy{std::move(*parsed), copy};
  }
  return std::nullopt;
}

// The list from its newest good copy, with the sentence that tells what happened (`why` says
// what was wrong with the list file itself; none when it was simply not there).
Loaded from_copies(const fs::path& list, std::optional<std::string> why) {
  auto copy = first_good_copy(list);
  if (!copy && !why) return Loaded{};  // a first start
  const std::string what = why ? *why : list.filename().string() + " was missing";
  if (!copy) {
    Loaded empty;
    empty.recovery = what + "; no copy of it could be read either, so the list starts empty.";
    return empty;
  }
  Loaded out = loaded_from(std::move(copy->file));
  out.recovery =
      what + "; the list was loaded from its copy " + copy->path.filename().string() + ".";
  return out;
}

}  // namespace

std::optional<ListFile> newest_generation(const fs::path& list) {
  if (auto copy = first_good_copy(list)) return std::move(copy->file);
  return std::nullopt;
}

Loaded load() {
  auto list = path();
  if (!list) return Loaded{};
  return load_from(*list);
}

Loaded load_from(const fs::path& list) {
  FolderNames().maybe(list);  // removes what cut list writes left beside it
  const std::string name = list.filename().string();
  auto bytes = map_whole(list);
  if (!bytes) {
    if (bytes.error().is(std::errc::no_such_file_or_directory)) {
      return from_copies(list, std::nullopt);
    }
    // What can hold no list goes aside, and the run's list is saved in its place.
    if (auto aside = set_aside_unreadable(list)) return from_copies(list, std::move(*aside));
    block(list, std::string(kUnreadableAtStart));
    return from_copies(
        list, name + " could not be read (" + bytes.error().message + ") and is left as it is");
  }
  auto parsed = parse_bytes(bytes->view());
  // A newer program's list is left as it is: writing it back in this version would drop
  // whatever that version added.
  const auto version =
      parsed ? std::optional<std::uint64_t>(parsed->version) : peek_version(bytes->view());
  if (version && *version > kVersion) {
    block(list, std::string(kNewerVersion));
    if (parsed) return loaded_from(std::move(*parsed));
    return from_copies(list, name + " was saved by a newer version and could not be read");
  }
  if (parsed) {
    remember_good(list);
    return loaded_from(std::move(*parsed));
  }
  const auto aside = corrupt_path(list, unix_now());
  std::error_code ec;
  fs::rename(list, aside, ec);
  // The set-aside copy may hold secrets like the list itself.
  if (!ec) ::chmod(aside.c_str(), 0600);
  std::string why = name + " was damaged (" + parsed.error() + ")";
  if (!ec) why += " and is kept as " + aside.filename().string();
  return from_copies(list, std::move(why));
}

std::optional<SettingsRecord> settings_only(const fs::path& list) {
  auto bytes = map_whole(list);
  if (!bytes) return std::nullopt;
  json::Reader r(without_bom(bytes->view()));
  SettingsRecord settings = SettingsRecord::defaults();
  if (!r.begin_object()) return std::nullopt;
  std::string_view key;
  bool seen = false;
  while (r.next_key(key)) {
    if (key == kListKeys[ListKey::settings]) {
      if (seen) return std::nullopt;
      seen = true;
      if (!read_settings(r, settings)) return std::nullopt;
    } else if (!r.skip()) {
      return std::nullopt;
    }
  }
  if (!r.ok() || !r.at_end()) return std::nullopt;
  return settings;
}

}  // namespace skerrydownloadmanager::store
