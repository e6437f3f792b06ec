/*
 * Extracts an archive in place with an outside program, into a work folder whose contents are then
 * moved to the target. A small record file ties the archive to its work folder; it is written
 * before the program starts and removed once no progress file is left beside the archive. An
 * interrupted run can so be found again from the archive's path and continued in the same folder.
 * Exit codes and error output become the library's errors, and what is left in the work folder
 * decides how a failure is reported.
 */
#include "jvr_extract/mossbrook.hpp"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "child.hpp"
#include "jvr_crash/logs/logs.hpp"
#include "jvr_engine/naming/sanitize.hpp"
#include "jvr_extract/extract.hpp"
#include "jvr_extract/safe.hpp"
#include "jvr_extract/volumes.hpp"
#include "kiln_os/regular_file.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/fnv.hpp"
#include "kiln_text/utf8.hpp"
#include "volume_error.hpp"

extern char** environ;

namespace jvr_extract::mossbrook {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPasswordVariable = "MOSSBROOK_PASSWORD";

auto& log() {
  static auto logger = jvr_crash::logs::logger("skerrydownloadmanager::extract");
  return logger;
}

// The first line of the error output that says something, less its "error:" prefixes.
std::string failure_text(std::string_view errors) {
  std::string_view rest = errors;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    std::string_view line = kiln_text::trim_ascii(rest.substr(0, end));
    rest = end < rest.size() ? rest.substr(end + 1) : std::string_view();
    // The prefix may be repeated: "error: error: disk full" gives "disk full". A line holding
    // nothing but prefixes is passed over.
    while (line.starts_with("error:"))
      line = kiln_text::trim_ascii(line.substr(6));
    if (!line.empty()) return std::string(line);
  }
  return "Mossbrook failed";
}

Result<void> write_record(const fs::path& runs, const fs::path& archive, const fs::path& work) {
  const std::string a = archive.string();
  const std::string w = work.string();
  if (!kiln_text::valid_utf8(a) || !kiln_text::valid_utf8(w)) {
    return io_failure(kiln_os::IoError::with(std::make_error_code(std::errc::invalid_argument),
                                             "not a Unicode path"));
  }
  // The record is two lines, archive then work folder, so a line break inside either path would
  // make find read the wrong ones.
  if (a.find('\n') != std::string::npos || w.find('\n') != std::string::npos) {
    return io_failure(kiln_os::IoError::with(std::make_error_code(std::errc::invalid_argument),
                                             "a line break in a path"));
  }
  std::error_code ec;
  fs::create_directories(runs, ec);
  if (ec) return io_failure(kiln_os::IoError::with(ec, ec.message()));
  if (auto written = kiln_os::write_own(record_file(runs, archive), a + '\n' + w + '\n'); !written)
    return io_failure(written.error());
  return {};
}

// An inherited password variable is dropped even when no password is given, so the program sees
// the policy's password or none. It travels in the environment, not among the arguments.
std::vector<std::string> environment(const std::optional<std::string>& password) {
  std::vector<std::string> env;
  const std::string prefix = std::string(kPasswordVariable) + "=";
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!std::string_view(*entry).starts_with(prefix)) env.emplace_back(*entry);
  }
  if (password) env.push_back(prefix + *password);
  return env;
}

Result<void> run(const fs::path& program, const fs::path& archive, const fs::path& work,
                 const Policy& policy) {
  std::error_code ec;
  fs::create_directories(work, ec);
  if (ec) return io_failure(kiln_os::IoError::with(ec, ec.message()));
  // The child works inside this folder, where a relative path would point somewhere else; both
  // paths are therefore made absolute first.
  const fs::path output = child::absolute_or_same(work);
  const fs::path source = child::absolute_or_same(archive);
  const std::vector<std::string> args{
      program.string(), "extract", "--output=" + output.string(), "-y", "-q", "--",
      source.string()};
  log().info("extract: {} extract {} (in place)", program.string(), source.string());
  const auto look = [&]() -> std::optional<Error> {
    if (policy.stop && policy.stop->load(std::memory_order_relaxed)) return Error::Stopped{};
    return std::nullopt;
  };
  // With no input set the child reads from the null device, so a question it asks can't be
  // answered from here.
  auto ended =
      child::run(args, {.folder = output, .env = environment(policy.password), .look = look});
  if (!ended) return std::unexpected(std::move(ended.error()));
  if (auto failed = outcome(ended->status, ended->errors, policy.password.has_value())) {
    return std::unexpected(std::move(*failed));
  }
  return {};
}

fs::path new_work_folder(const fs::path& target, std::string_view base) {
  const fs::path wanted = target / (jvr_engine::naming::sanitize(base) + ".mossbrook-out");
  std::error_code ec;
  // symlink_status doesn't follow links, so a dangling link also counts as a name already taken.
  if (!fs::exists(fs::symlink_status(wanted, ec))) return wanted;
  return safe::numbered(wanted);
}

// False for a folder that is missing or can't be read as well, so callers that need to tell these
// apart must ask whether it exists.
bool empty_folder(const fs::path& folder) {
  std::error_code ec;
  return fs::is_empty(folder, ec) && !ec;
}

}  // namespace

std::string path_key(const fs::path& archive) {
  return archive.string();
}

// The name is a hash of the path's exact text, so writing, finding and removing a record must all
// be given the same spelling of the path. Sixteen digits, ".run" and the terminator take 21 of the
// 32 characters.
fs::path record_file(const fs::path& runs, const fs::path& archive) {
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.run",
                static_cast<unsigned long long>(kiln_text::fnv1a(path_key(archive))));
  return runs / name;
}

bool progress(const fs::path& archive) {
  struct stat st {};
  // The suffix is added to the whole name: a.zip has a.zip.mossbrook, not a.mossbrook.
  const fs::path file = archive.string() + ".mossbrook";
  return ::lstat(file.c_str(), &st) == 0;
}

std::optional<fs::path> find(const fs::path& runs, const fs::path& archive) {
  const auto text = kiln_os::read_own(record_file(runs, archive), kiln_os::bound::kMarker);
  if (!text) return std::nullopt;
  const auto end_first = text->find('\n');
  const auto end_second =
      end_first == std::string::npos ? end_first : text->find('\n', end_first + 1);
  // Both line ends must be there, so a record cut short is refused. For "/d/a.zip" and
  // "/d/a.mossbrook-out" they stand at 8 and 27, which leaves 27 - 8 - 1 = 18 characters for the
  // second path.
  if (end_second == std::string::npos) return std::nullopt;
  const std::string_view first = std::string_view(*text).substr(0, end_first);
  const std::string_view second =
      std::string_view(*text).substr(end_first + 1, end_second - end_first - 1);
  // Two archives may share a hash; comparing the stored path keeps one from taking over the
  // other's work folder.
  if (first != path_key(archive) || second.empty()) return std::nullopt;
  return fs::path(std::string(second));
}

// Tested against the text of a Damaged error, which failure_text took from a single line;
// by_mossbrook then falls back to the usual extraction.
bool not_in_place(std::string_view text) {
  return text.find("Run the command again with --keep-archive") != std::string_view::npos;
}

std::optional<Error> outcome(int status, std::string_view errors, bool password_given) {
  // A program ended by a signal has no exit code; -1 takes it to the default case, Damaged.
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  switch (code) {
    case 0:
      return std::nullopt;
    case 3:
      return Error::NoSpace{failure_text(errors)};
    case 5:
      if (password_given) return Error::WrongPassword{};
      return Error::NeedsPassword{};
    case 130:
      return Error::Stopped{};
    default:
      return Error::Damaged{failure_text(errors)};
  }
}

}  // namespace jvr_extract::mossbrook

namespace jvr_extract {

Result<Report> in_place(const std::filesystem::path& program, const std::filesystem::path& archive,
                        const std::filesystem::path& runs,
                        const std::optional<std::filesystem::path>& recorded,
                        const Policy& policy) {
  namespace fs = std::filesystem;
  const std::string name = archive.filename().string();
  // A numbered set that can't be opened ends here, before any record or work folder is made.
  if (auto key = volumes::volume_key(name); key && key->naming == volumes::Naming::Numbered) {
    auto opened = volumes::MultiFile::open(archive);
    if (!opened) return std::unexpected(volume_open_error(opened.error()));
  }
  const std::string base = base_name(archive);
  fs::path work;
  if (recorded) {
    work = *recorded;
  } else {
    work = mossbrook::new_work_folder(policy.target, base);
    // Recorded before the program runs: should this process end midway, the next start can still
    // find the folder.
    if (auto written = mossbrook::write_record(runs, archive, work); !written) {
      return std::unexpected(std::move(written.error()));
    }
  }
  auto ran = mossbrook::run(program, archive, work, policy);
  // Asked whether the run succeeded or not. While the progress file stands the record must stay,
  // since without it by_mossbrook would not take the run up again.
  if (!mossbrook::progress(archive)) {
    std::error_code ignored;
    fs::remove(mossbrook::record_file(runs, archive), ignored);
  }
  if (!ran) {
    const Error& error = ran.error();
    std::error_code ignored;
    // These errors are passed on unchanged even when the work folder already holds something,
    // which is then kept.
    if (error.is<Error::NeedsPassword>() || error.is<Error::WrongPassword>() ||
        error.is<Error::NoSpace>()) {
      if (mossbrook::empty_folder(work)) fs::remove(work, ignored);
      return std::unexpected(error);
    }
    // Any other failure, a stop included, becomes StoppedPartway once the folder holds something.
    // As that is not Damaged, by_mossbrook won't start a usual extraction after it.
    if (!mossbrook::empty_folder(work) && fs::exists(work, ignored)) {
      return std::unexpected(Error::StoppedPartway{work});
    }
    // remove takes away only an empty folder, so nothing extracted can be lost here.
    fs::remove(work, ignored);
    return std::unexpected(error);
  }
  auto moved =
      safe::move_out(work, policy.target, base, policy.layout, policy.max_depth, policy.mark);
  if (!moved) return moved;
  if (moved->left_in) {
    mossbrook::log().info("extract: {} entries left out stay in {}", moved->skipped.size(),
                          moved->left_in->string());
  }
  moved->bytes = 0;
  moved->in_place = true;
  return moved;
}

}  // namespace jvr_extract
