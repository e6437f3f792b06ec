// The "theme files" watcher: every two seconds it stamps the themes folder and the pywal
// colours file, lists the themes again when either changed, and reads the followed pywal
// theme again when its file changed.

#include <filesystem>
#include <system_error>
#include <tuple>

#include "lookwatch/internal.hpp"
#include "lookwatch/watcher.hpp"
#include "skerrydownloadmanager/lookwatch/lookwatch.hpp"
#include "skerrydownloadmanager/theme/current.hpp"

namespace skerrydownloadmanager::lookwatch {
namespace {

namespace fs = std::filesystem;

// A folder's existence and last-write time.
struct FolderStamp {
  bool exists = false;
  fs::file_time_type written;
  bool operator==(const FolderStamp&) const = default;
};

// An unset path or a missing folder gives the default stamp. A folder whose time cannot be read
// still counts as existing, with a default time.
FolderStamp folder_stamp(const std::optional<fs::path>& folder) {
  std::error_code ec;
  if (!folder || !fs::is_directory(*folder, ec)) return {};
  const auto written = fs::last_write_time(*folder, ec);
  return {true, ec ? fs::file_time_type{} : written};
}

bool is_file(const std::optional<fs::path>& path) {
  std::error_code ec;
  return path && fs::is_regular_file(*path, ec);
}

// Lives on the watcher thread's stack, so its members need no lock; other threads see just the
// published copies.
class Rounds {
 public:
  // One round's snapshot.
  ThemeFiles round() {
    const FolderStamp folder = folder_stamp(dir_);
    const bool pywal = is_file(pywal_);
    // `first_` forces one listing: with no folder and no pywal file, the stamps would equal the
    // defaults and look unchanged. For the pywal file only its presence counts here.
    if (first_ || folder != folder_ || pywal != pywal_is_file_) {
      first_ = false;
      folder_ = folder;
      pywal_is_file_ = pywal;
      entries_ =
          themefile::list_in(folder.exists ? dir_ : std::nullopt, pywal ? pywal_ : std::nullopt);
    }
    if (const auto followed = themefile::following_pywal()) reread(*followed);
    return {entries_, reload_};
  }

 private:
  // Reads the theme again once for each stamp being followed. With stamp A followed and the file
  // now at B, the first round reads it; later rounds still find A followed, build the same key and
  // return. When B is followed, the stamps agree and nothing is read.
  void reread(const themefile::Followed& followed) {
    // Stamped before the read, so a write landing between the two leaves the stamp older than the
    // text, not newer.
    const auto now = themefile::stamp(followed.path);
    if (now == followed.stamp) return;
    auto key = std::make_tuple(followed.path, followed.stamp, theme::selected());
    if (key == last_read_) return;
    last_read_ = key;
    const std::string& id = std::get<2>(key);
    auto read = themefile::read(id);
    reload_ = Reload{
        id, followed.path, now, std::move(read.pywal), std::move(read.loaded), followed.stamp};
  }

  std::optional<fs::path> dir_ = themefile::dir();
  std::optional<fs::path> pywal_ = themefile::pywal_file();
  bool first_ = true;
  FolderStamp folder_;
  bool pywal_is_file_ = false;
  std::vector<themefile::Entry> entries_;
  std::optional<std::tuple<fs::path, std::optional<themefile::Stamp>, std::string>> last_read_;
  // Stays set after a reload, so later rounds repeat it and an unchanged snapshot publishes as
  // `Same`.
  std::optional<Reload> reload_;
};

Watcher<ThemeFiles>& files_watcher() {
  // Built before the watcher, so gone only after its thread has been joined.
  palette::builtins();
  themefile::following_pywal();
  themefile::dir();
  theme::selected();
  keep_registration();
  static Watcher<ThemeFiles> w("theme files");
  return w;
}

std::atomic<Watcher<ThemeFiles>*> started_files{nullptr};

}  // namespace

std::optional<ThemeFiles> theme_files(const tk::Context& context) {
  auto& w = files_watcher();
  w.start_once(context, [](Watched<ThemeFiles>& slot) {
    Rounds rounds;
    // Publishing comes before the first sleep, so readers need not wait a whole round for a
    // snapshot.
    do {
      switch (slot.publish(rounds.round())) {
        case Published::Closed:
          return;
        case Published::New:
          ask_repaint();
          break;
        case Published::Same:
          break;
      }
    } while (slot.sleep(kRound));
  });
  started_files = &w;
  return w.slot().get();
}

std::uint64_t theme_files_generation() {
  // Reads the pointer instead of calling `files_watcher()`, which would build the watcher just to
  // answer.
  auto* w = started_files.load();
  return w ? w->slot().generation() : 0;
}

std::uint64_t generations() {
  // Neither counter goes down, so a change in one cannot cancel a change in the other.
  return system_generation() + theme_files_generation();
}

}  // namespace skerrydownloadmanager::lookwatch
