/*
 * Finds the running program's path, tidies text and keeps the host's log. Log lines are formatted
 * apart from the writing, with the time passed in, so the format depends on the arguments alone.
 * Logging never reports failure: when the folder or file cannot be had, the line is dropped and
 * the host carries on.
 */
#include "skerrydownloadmanager_nmhost/services.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "jvr_browser/unicode_text.hpp"
#include "jvr_platform/data_dir.hpp"
#include "jvr_platform/io_error.hpp"
#include "kiln_os/regular_file.hpp"

namespace skerrydownloadmanager_nmhost {
namespace {

namespace fs = std::filesystem;

}  // namespace

std::expected<fs::path, std::string> this_program() {
  std::error_code ec;
  // On Linux this link names the running executable itself, however the program was started.
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::unexpected(ec.message());
  return p;
}

std::expected<fs::path, std::string> exe_dir_of(const fs::path& program) {
  // A bare file name has no parent, and the root folder is its own parent; neither gives a usable
  // folder.
  if (!program.has_parent_path() || program.parent_path() == program) {
    return std::unexpected(std::string("no exe dir"));
  }
  return program.parent_path();
}

std::expected<fs::path, std::string> exe_dir() {
  auto program = this_program();
  if (!program) return std::unexpected(program.error());
  return exe_dir_of(*program);
}

// The limit n counts code points, not bytes, so a multi-byte character is never cut in half. Each
// control character becomes one space and still counts: "a\tb" with n = 2 gives "a" and a space.
std::string clean(std::string_view text, std::size_t n) {
  std::string out;
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size() && count < n; ++count) {
    auto cp = jvr_browser::detail::code_point_at(text, pos);
    if (cp.value < 0x20 || (cp.value >= 0x7F && cp.value <= 0x9F)) {
      out += ' ';
    } else {
      out.append(text.substr(pos, cp.length));
    }
    pos += cp.length;
  }
  return out;
}

std::string log_text(std::string_view text, std::chrono::system_clock::time_point now) {
  auto micros = std::chrono::floor<std::chrono::microseconds>(now.time_since_epoch()).count();
  std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
  long fraction = static_cast<long>(micros % 1000000);
  // Division rounds towards zero, so times before 1970 need a correction: -1 microsecond gives
  // second 0 and fraction -1, which becomes second -1 and fraction 999999.
  if (fraction < 0) {
    fraction += 1000000;
    --seconds;
  }
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char stamp[64];
  std::size_t n = std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
  // Continues at the end of the date, padding to six digits: 42 microseconds are written as
  // .000042Z.
  std::snprintf(stamp + n, sizeof stamp - n, ".%06ldZ", fraction);
  return std::string(stamp) + "  INFO nmhost jvr_nmhost: " + std::string(text) + "\n";
}

void log_line(std::string_view text) {
  auto folder = jvr_platform::data_dir();
  if (!folder) return;
  fs::path logs = *folder / "logs";
  // The data folder is private; a failure shows when the log is opened.
  jvr_platform::create_private_folder(logs);
  std::string line = log_text(text, std::chrono::system_clock::now());
  // What stands in the log's place (a link too) goes aside; the log starts anew.
  kiln_os::set_aside(logs / kLogFile, kiln_os::Links::refuse);
  auto opened = kiln_os::open_own(logs / kLogFile, O_WRONLY | O_APPEND | O_CREAT, 0600,
                                  kiln_os::Links::refuse);
  if (!opened) return;
  const int fd = opened->get();
  // One write per line: O_APPEND keeps lines of several hosts whole.
  std::string_view rest = line;
  while (!rest.empty()) {
    ssize_t put = ::write(fd, rest.data(), rest.size());
    if (put < 0 && errno == EINTR) continue;
    // Gives up on any other failure, and on a write of nothing, which would otherwise repeat for
    // ever.
    if (put <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(put));
  }
}

}  // namespace skerrydownloadmanager_nmhost
