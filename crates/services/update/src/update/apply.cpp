// Putting a downloaded release in place, by the way this copy was installed.
#include <cstdlib>
#include <system_error>

#include "jvr_platform/process.hpp"
#include "jvr_tools/update.hpp"
#include "skerrydownloadmanager/launch/launch.hpp"
#include "skerrydownloadmanager/update/update.hpp"

namespace skerrydownloadmanager::update {
namespace {

namespace fs = std::filesystem;

// Puts a downloaded release in place by one of three routes: unpacking it over the program folder,
// swapping the AppImage file, or opening a package in the system's installer. apply finds the
// running executable and apply_for picks the route from the install kind. The first two routes end
// in relaunch, which starts the new program and yields false; the package route yields true and
// leaves this program running. The cancel flag is read just before something is started, so it
// does not interrupt an unpacking or a replacement under way. tidy belongs to a later start and
// clears what a finished update left.
constexpr const char* kCancelled = "cancelled";

// The program folder's own settings and list never come from a release.
constexpr std::string_view kPortableData = "data";

// Emptied before use, so files left by an earlier attempt cannot mix with this release and be
// copied into the program folder.
std::expected<fs::path, std::string> staging() {
  const auto updates = folder();
  if (!updates) return std::unexpected(std::string("no data folder"));
  const fs::path unpacked = *updates / "unpacked";
  std::error_code ec;
  fs::remove_all(unpacked, ec);
  fs::create_directories(unpacked, ec);
  if (ec) return std::unexpected(unpacked.string() + ": " + ec.message());
  return unpacked;
}

Outcome relaunch(const fs::path& program, const std::atomic<bool>& cancel) {
  // A cancel that arrives after the files were replaced does not put the old ones back: the new
  // version stays on disk and merely isn't started.
  if (cancel.load()) return std::unexpected(std::string(kCancelled));
  if (!jvr_platform::start_detached({program.string(), "/updated"}))
    return std::unexpected(program.string() + ": the new program could not be started");
  // This false is a success value, so callers must test the Outcome for an error before reading
  // its bool.
  return false;
}

// Unpacks into the staging folder first, so a failed unpacking returns before the program folder
// is touched. The files must be replaced before relaunch, which starts the same program path
// again.
Outcome unpack_over(Kind kind, const fs::path& file, const fs::path& program,
                    const std::atomic<bool>& cancel) {
  auto stage = staging();
  if (!stage) return std::unexpected(stage.error());
  if (kind == Kind::TarGz) {
    if (!jvr_tools::update::untar(file, *stage))
      return std::unexpected(std::string("couldn't unpack the update"));
  } else if (auto unpacked = jvr_tools::update::unzip(file, *stage); !unpacked) {
    return std::unexpected(unpacked.error().text());
  }
  const fs::path source = jvr_tools::update::single_folder(*stage);
  if (auto replaced =
          jvr_tools::update::replace_files(source, program.parent_path(), kPortableData);
      !replaced) {
    return std::unexpected(replaced.error().text());
  }
  return relaunch(program, cancel);
}

Outcome replace_appimage(const fs::path& file, const std::atomic<bool>& cancel) {
  const char* image = std::getenv("APPIMAGE");
  if (image == nullptr || *image == '\0')
    return std::unexpected(std::string("not running as an AppImage"));
  // The image's own path is the target, since an AppImage's running executable lies inside its
  // mounted image and not in the file to replace.
  const fs::path target(image);
  fs::path copy = target;
  // With a target of tool.AppImage the copy is tool.AppImage.new. It sits beside the target
  // because a rename cannot cross file systems, and the updates folder may be on another one.
  copy.replace_extension("AppImage.new");
  std::error_code ec;
  fs::copy_file(file, copy, fs::copy_options::overwrite_existing, ec);
  if (ec) return std::unexpected(copy.string() + ": " + ec.message());
  fs::permissions(copy, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::add, ec);
  // The rename swaps the whole file in one step, so the target path holds either the old image or
  // the new one. The running process keeps the old file open.
  fs::rename(copy, target, ec);
  if (ec) return std::unexpected(target.string() + ": " + ec.message());
  return relaunch(target, cancel);
}

Outcome apply_for(Kind kind, const fs::path& file, const fs::path& program,
                  const std::atomic<bool>& cancel) {
  if (!program.has_parent_path()) return std::unexpected(std::string("no program folder"));
  switch (kind) {
    case Kind::Portable:
    case Kind::PlainZip:
    case Kind::TarGz:
      return unpack_over(kind, file, program, cancel);
    case Kind::AppImage:
      return replace_appimage(file, cancel);
    case Kind::Deb:
    case Kind::Rpm:
      if (cancel.load()) return std::unexpected(std::string(kCancelled));
      // The system's package installer asks the user; this program keeps running.
      launch::open(file.string());
      return true;
    case Kind::PackageManager:
      return std::unexpected(
          std::string("installed by the system's package manager: update it there"));
    case Kind::Setup:
    case Kind::Dmg:
      // Neither is ever found on this system; their installers are another system's.
      return std::unexpected(std::string("this update cannot be installed on this system"));
    case Kind::Source:
      break;
  }
  return std::unexpected(std::string("built from source: update it from the repository"));
}

// Clean-up is best effort: ec is there to keep the file system calls from throwing and is not
// read.
void tidy_for(const fs::path& program) {
  jvr_tools::update::remove_old(program.parent_path());
  std::error_code ec;
  if (const auto bundle = jvr_tools::update::app_bundle(program)) {
    fs::path old = *bundle;
    // For a bundle named Tool.app this gives Tool.app.old.
    old.replace_extension("app.old");
    fs::remove_all(old, ec);
  }
  // Takes the staging folder and every download with it, so it must not run while a job is still
  // using them.
  if (const auto updates = folder()) fs::remove_all(*updates, ec);
}

}  // namespace

Outcome apply(Kind kind, const fs::path& file, const std::atomic<bool>& cancel) {
  const auto program = jvr_platform::current_exe();
  if (!program) return std::unexpected(std::string("the program's own path cannot be read"));
  return apply_for(kind, file, *program, cancel);
}

void tidy() {
  if (const auto program = jvr_platform::current_exe()) tidy_for(*program);
}

}  // namespace skerrydownloadmanager::update
