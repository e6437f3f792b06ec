/*
 * Picks the folder that helper programs work in and keeps that answer for the life of the process.
 * choose tries a new private folder in the temporary folder, then "work" in the data folder, and
 * otherwise returns no folder, in which case temp_dir() falls back to the system's temporary
 * folder. The private folder is removed when the process exits normally.
 */
#include "jvr_tools/workdir.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "jvr_crash/logs/logs.hpp"
#include "jvr_platform/data_dir.hpp"

namespace jvr_tools::workdir {

std::filesystem::path absolute(const std::filesystem::path& path) {
  // An empty path stays empty; making it absolute would turn it into the current folder.
  if (path.empty()) return path;
  std::error_code ec;
  auto full = std::filesystem::absolute(path, ec);
  if (ec) return path;
  // "x/." and "./x" name the folder "x" names, and the engine reports its files so.
  full = full.lexically_normal();
  // "/a/b/." normalises to "/a/b/", which has no file name, so its parent "/a/b" is taken. "/" has
  // no relative part and stays as it is.
  if (!full.has_filename() && full.has_relative_path()) full = full.parent_path();
  return full;
}

bool writable(const std::filesystem::path& folder) {
  static std::atomic<unsigned long> probes{0};
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return false;
  // The process id and the counter keep probes of other processes and threads apart, and O_EXCL
  // refuses a name that already exists.
  const auto probe = folder / (".jvr-probe-" + std::to_string(::getpid()) + "-" +
                               std::to_string(probes.fetch_add(1)));
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  std::filesystem::remove(probe, ec);
  return true;
}

Folders choose(const std::filesystem::path& temp,
               const std::optional<std::filesystem::path>& data) {
  const std::filesystem::path temporary = workdir::absolute(temp);
  // A folder of this process's own, mode 0700: other users must not read what the helpers
  // leave there, nor plant files in their way.
  std::string own = (temporary / "jvr-helpers-XXXXXX").string();
  // mkdtemp replaces the six X in place, so afterwards own holds the real folder name.
  if (writable(temporary) && ::mkdtemp(own.data()) != nullptr)
    return Folders{std::filesystem::path(own), std::nullopt, true};
  auto& log = jvr_crash::logs::logger("jvr_tools");
  if (data) {
    const std::filesystem::path work = workdir::absolute(*data / "work");
    std::error_code ec;
    std::filesystem::create_directories(work, ec);
    if (!ec && writable(work)) {
      log.warn(
          "helpers: the temporary folder {} can't be written; yt-dlp, gallery-dl and ffmpeg use "
          "{} instead",
          temporary.string(), work.string());
      return Folders{work, temporary};
    }
  }
  log.warn(
      "helpers: neither the temporary folder {} nor JVR's data folder can be written; the "
      "helpers run where JVR does",
      temporary.string());
  return {};
}

namespace {

// The process's own folder goes when the process does.
struct Chosen {
  Folders folders;
  ~Chosen() {
    // Only the folder made by mkdtemp may be deleted here; the "work" folder has a fixed name and
    // can hold files from other runs.
    if (!folders.made || !folders.work) return;
    std::error_code ec;
    std::filesystem::remove_all(*folders.work, ec);
  }
};

}  // namespace

const Folders& folders() {
  // A local static is built once even when several threads arrive together, and the returned
  // reference stays valid until exit.
  static const Chosen chosen{[] {
    std::error_code ec;
    auto temp = std::filesystem::temp_directory_path(ec);
    if (ec) temp = "/tmp";
    return choose(temp, jvr_platform::data_dir());
  }()};
  return chosen.folders;
}

std::filesystem::path temp_dir() {
  if (const auto& work = folders().work) return *work;
  std::error_code ec;
  auto temp = std::filesystem::temp_directory_path(ec);
  return ec ? std::filesystem::path("/tmp") : temp;
}

}  // namespace jvr_tools::workdir
