// The record of a folder's video runs: which files in it the command line's runs made, so that
// a run goes on only with its own and steps aside for everything else.
#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <nlohmann/json.hpp>
#include <set>

#include "jvr_tools/video_files.hpp"
#include "kiln_atomic/atomic_write.hpp"
#include "kiln_i18n/case.hpp"
#include "kiln_os/regular_file.hpp"
#include "kiln_os/unique_fd.hpp"

namespace jvr_tools::video {
namespace {

namespace fs = std::filesystem;
namespace naming = jvr_engine::naming;
using Json = nlohmann::json;

struct Run {
  std::string name;
  std::string page;
  std::string file;
  bool saved = false;
};

fs::path record_of(const fs::path& folder) {
  return folder / std::string(kRunsRecord);
}

bool plain_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

std::string text_at(const Json& object, const char* key) {
  const auto at = object.find(key);
  return at != object.end() && at->is_string() ? at->get<std::string>() : std::string();
}

// A record that cannot be read names no run: every file is taken for the user's.
std::vector<Run> read_runs(const fs::path& folder) {
  std::vector<Run> runs;
  const auto text =
      kiln_os::read_regular(record_of(folder), kiln_os::bound::kRecord, kiln_os::Links::refuse);
  if (!text) return runs;
  const Json value = Json::parse(*text, nullptr, false);
  if (!value.is_object() || !value.contains("runs") || !value["runs"].is_array()) return runs;
  for (const Json& entry : value["runs"]) {
    if (!entry.is_object()) continue;
    Run run{text_at(entry, "name"), text_at(entry, "page"), text_at(entry, "file"), false};
    if (const auto saved = entry.find("saved"); saved != entry.end() && saved->is_boolean())
      run.saved = saved->get<bool>();
    if (!run.name.empty() && plain_name(run.file)) runs.push_back(std::move(run));
  }
  return runs;
}

void write_runs(const fs::path& folder, const std::vector<Run>& runs) {
  const fs::path path = record_of(folder);
  std::error_code ec;
  // Whatever else stands in its place is left alone; the runs go unrecorded.
  const auto status = fs::symlink_status(path, ec);
  if (!ec && fs::exists(status) && !fs::is_regular_file(status)) return;
  if (runs.empty()) {
    fs::remove(path, ec);
    return;
  }
  Json list = Json::array();
  for (const Run& run : runs)
    list.push_back(
        {{"name", run.name}, {"page", run.page}, {"file", run.file}, {"saved", run.saved}});
  const std::string text =
      Json{{"runs", std::move(list)}}.dump(1, ' ', false, Json::error_handler_t::replace) + "\n";
  // A run not recorded is only taken for the user's later: its name is not continued.
  (void)kiln_atomic::atomic_write(path, text, kiln_atomic::Privacy::Keep,
                                  kiln_atomic::Lasting::Content);
}

// The folder's lock while its record is read and written again: two runs into one folder keep
// each other's entries.
class Held {
 public:
  explicit Held(const fs::path& folder)
      : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (!fd_) return;
    while (::flock(fd_.get(), LOCK_EX) != 0 && errno == EINTR) {
    }
  }

 private:
  kiln_os::UniqueFd fd_;
};

std::string stem_key(std::string_view file) {
  return kiln_i18n::unicode_lower(fs::path(std::string(file)).stem().string());
}

std::expected<fs::path, naming::PlaceError> free_among(const fs::path& folder,
                                                       std::string_view name,
                                                       const std::vector<Run>& runs) {
  std::set<std::string> held;
  for (const Run& run : runs)
    held.insert(stem_key(run.file));
  return naming::stem_destination(folder, name, [&held](std::string_view stem) {
    return !held.contains(kiln_i18n::unicode_lower(stem));
  });
}

bool regular(const fs::path& file) {
  std::error_code ec;
  return fs::is_regular_file(fs::symlink_status(file, ec));
}

}  // namespace

std::expected<Placed, naming::PlaceError> place(const fs::path& folder, std::string_view name,
                                                std::string_view page, bool take_saved) {
  const Held held(folder);
  std::vector<Run> runs = read_runs(folder);
  const auto of = [&](bool saved) {
    return std::ranges::find_if(runs, [&](const Run& run) {
      return run.saved == saved && run.name == name && run.page == page;
    });
  };
  if (const auto going = of(false); going != runs.end()) {
    const fs::path file = folder / going->file;
    // Saved whole by a run that ended before it could say so.
    if (!take_saved || !regular(file) || cut_off(folder, going->file))
      return Placed{file, Own::Unfinished};
    going->saved = true;
    write_runs(folder, runs);
    return Placed{file, Own::Saved};
  }
  if (const auto saved = of(true); saved != runs.end()) {
    const fs::path file = folder / saved->file;
    if (!regular(file)) {
      // The saved video is gone: it is fetched anew.
      runs.erase(saved);
    } else if (take_saved) {
      return Placed{file, Own::Saved};
    }
  }
  auto fresh = free_among(folder, name, runs);
  if (!fresh) return std::unexpected(fresh.error());
  runs.push_back(Run{std::string(name), std::string(page), fresh->filename().string(), false});
  write_runs(folder, runs);
  return Placed{std::move(*fresh), Own::Fresh};
}

std::expected<fs::path, naming::PlaceError> free_place(const fs::path& folder,
                                                       std::string_view name) {
  return free_among(folder, name, read_runs(folder));
}

std::vector<std::string> recorded_stems(const fs::path& folder) {
  std::vector<std::string> out;
  for (const Run& run : read_runs(folder))
    out.push_back(fs::path(run.file).stem().string());
  return out;
}

void settle(const fs::path& folder, std::string_view name, std::string_view page,
            const fs::path& file, bool keep) {
  const Held held(folder);
  std::vector<Run> runs = read_runs(folder);
  const auto going = std::ranges::find_if(
      runs, [&](const Run& run) { return !run.saved && run.name == name && run.page == page; });
  // A file saved outside the folder is no file of its record.
  const bool inside = file.parent_path().lexically_normal() == folder.lexically_normal();
  if (!keep || !inside) {
    if (going == runs.end()) return;
    runs.erase(going);
  } else if (going != runs.end()) {
    going->file = file.filename().string();
    going->saved = true;
  } else {
    runs.push_back(Run{std::string(name), std::string(page), file.filename().string(), true});
  }
  write_runs(folder, runs);
}

void give_up(const fs::path& folder, std::string_view name, std::string_view page) {
  const Held held(folder);
  std::vector<Run> runs = read_runs(folder);
  const auto going = std::ranges::find_if(
      runs, [&](const Run& run) { return !run.saved && run.name == name && run.page == page; });
  if (going == runs.end()) return;
  const std::string stem = fs::path(going->file).stem().string() + ".";
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().starts_with(stem)) return;
  runs.erase(going);
  write_runs(folder, runs);
}

}  // namespace jvr_tools::video
