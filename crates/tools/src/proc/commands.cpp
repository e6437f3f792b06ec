/*
 * Builds the command lines for yt-dlp and gallery-dl and looks for the JavaScript runtime that
 * yt-dlp may need. Both yt-dlp forms share one base, which sets up the routing, adds the caller's
 * arguments and cookies, then the fixed options, and leaves the address or info file for last. The
 * first failing step ends the building and its error is returned. The certificate flag and the
 * results of the runtime and option searches are kept for the whole process.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>

#include "jvr_tools/commands.hpp"
#include "jvr_tools/gallery.hpp"

namespace jvr_tools::proc {
namespace {

std::atomic<bool>& certs_flag() {
  static std::atomic<bool> on{false};
  return on;
}

bool holds_arg(const Args& args, std::string_view arg) {
  return std::ranges::find(args, arg) != args.end();
}

// Appends the text that safe() gives back, not the one passed in, and leaves the command as it was
// when safe() refuses.
Result<void> add_safe(Command& command, std::string_view arg) {
  auto checked = safe(arg);
  if (!checked) return std::unexpected(checked.error());
  command.args.push_back(std::move(*checked));
  return {};
}

// Steps shared by the command for an address and the one for a stored info file.
Result<Command> ytdlp_base(const std::filesystem::path& program, const Args& args,
                           const std::optional<std::string>& address) {
  Command command = ytdlp_command(program);
  // Asked for first, since a failure here ends the building, but its arguments are appended last.
  // An info file has no address to pass.
  auto routing = through_adapter(command, false, address);
  if (!routing) return std::unexpected(routing.error());
  if (auto layered = layers(command, args); !layered) return std::unexpected(layered.error());
  // These follow the caller's arguments on purpose: --no-exec removes the --exec options that come
  // before it.
  command.args.insert(command.args.end(), {"--ignore-config", "--no-exec", "--no-update"});
  if (takes_js_runtimes(program)) {
    if (auto runtime = js_runtime_found())
      command.args.insert(command.args.end(), runtime->begin(), runtime->end());
  }
  // Makes yt-dlp use the system's certificates in place of the certifi bundle.
  if (system_certs()) command.args.insert(command.args.end(), {"--compat-options", "no-certifi"});
  command.args.insert(command.args.end(), {"--encoding", "utf-8"});
  command.args.insert(command.args.end(), routing->begin(), routing->end());
  return command;
}

std::optional<std::filesystem::path> newest_nvm_node(const std::filesystem::path& home) {
  std::vector<std::string> folders;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(home / ".nvm/versions/node", ec))
    folders.push_back((entry.path() / "bin").string());
  std::ranges::sort(folders);
  std::ranges::reverse(folders);
  return program_in(folders, "node");
}

}  // namespace

bool system_certs() {
  return certs_flag().load();
}
void set_system_certs(bool on) {
  certs_flag().store(on);
}

// Python then writes its piped output as UTF-8 whatever the locale is.
Command ytdlp_command(const std::filesystem::path& program) {
  return Command{program, {}, {{"PYTHONIOENCODING", "utf-8"}}, {}};
}

// Adds the caller's arguments and then the chosen browser's cookies. The browser is left out when
// the caller already says something about cookies, be it a file, a browser or none at all, so the
// caller's choice stands.
Result<void> layers(Command& command, const Args& args) {
  Args cookies;
  if (!holds_arg(args, "--cookies") && !holds_arg(args, "--cookies-from-browser") &&
      !holds_arg(args, "--no-cookies-from-browser")) {
    if (const auto choice = browser_cookies()) cookies = cookie_arguments(*choice);
  }
  for (const std::string& arg : args) {
    // Cookie warnings are what explains a failure that the cookies caused.
    if (!cookies.empty() && arg == "--no-warnings") continue;
    if (auto added = add_safe(command, arg); !added) return added;
  }
  for (const std::string& arg : cookies)
    if (auto added = add_safe(command, arg); !added) return added;
  return {};
}

Result<Command> ytdlp(const std::filesystem::path& program, const Args& args,
                      std::string_view address) {
  auto command = ytdlp_base(program, args, std::string(address));
  if (!command) return command;
  // Ends the options, so an address that begins with a hyphen is still read as an address.
  command->args.emplace_back("--");
  if (auto added = add_safe(*command, address); !added) return std::unexpected(added.error());
  return command;
}

// The stored info file takes the address's place, so nothing follows the options and no "--" is
// needed.
Result<Command> ytdlp_info(const std::filesystem::path& program, const Args& args,
                           const std::filesystem::path& info) {
  auto command = ytdlp_base(program, args, std::nullopt);
  if (!command) return command;
  command->args.insert(command->args.end(), {"--load-info-json", info.string()});
  return command;
}

Result<Command> gallery_dl(const Installed& installed, const Args& args, std::string_view address) {
  Command command{installed.exe, {}, {}, {}};
  auto routing = through_adapter(command, true, std::string(address));
  if (!routing) return std::unexpected(routing.error());
  command.env.emplace_back("PYTHONIOENCODING", "utf-8");
  for (const std::string& arg : args)
    if (auto added = add_safe(command, arg); !added) return std::unexpected(added.error());
  command.args.emplace_back("--ignore-config");
  // The option goes in only for a version that Accepts lists as knowing it. For kSystemVersion
  // that question is not asked and the option stays out.
  if (installed.version != kSystemVersion && gallery::Accepts::of(installed.version).no_input)
    command.args.emplace_back("--no-input");
  command.args.insert(command.args.end(), routing->begin(), routing->end());
  command.args.emplace_back("--");
  if (auto added = add_safe(command, address); !added) return std::unexpected(added.error());
  return command;
}

// The first folder that holds the file wins, so the order of the folders is the order of
// preference. Relative folders are skipped, as what they mean would change with the working
// directory.
std::optional<std::filesystem::path> program_in(const std::vector<std::string>& folders,
                                                std::string_view name) {
  for (const std::string& folder : folders) {
    const std::filesystem::path path(folder);
    if (!path.is_absolute()) continue;
    std::error_code ec;
    if (std::filesystem::is_regular_file(path / name, ec)) return path / name;
  }
  return std::nullopt;
}

// The arguments that point yt-dlp to a JavaScript runtime. An empty list means that one was found
// and needs no argument; none means that nothing was found. Only a find is remembered, so after a
// miss the next call searches again and can notice a runtime installed since. The lock is held
// during the search, so callers at the same time share one result.
std::optional<Args> js_runtime_found() {
  static std::mutex lock;
  static std::optional<Args> found;
  std::lock_guard guard(lock);
  if (found) return found;
  const char* path = std::getenv("PATH");
  const auto folders = path ? jvr_platform::usable_dirs(jvr_platform::split_search_path(path))
                            : std::vector<std::string>{};
  const char* home_text = std::getenv("HOME");
  const std::optional<std::filesystem::path> home =
      home_text ? std::optional<std::filesystem::path>(home_text) : std::nullopt;
  // yt-dlp looks for deno on the PATH by itself, so no argument is needed. The runtimes below are
  // named with their path, for example "node:" followed by the file.
  if (program_in(folders, "deno")) {
    found = Args{};
    return found;
  }
  auto hit = [&](std::string_view runtime, const std::filesystem::path& file) {
    found = Args{"--js-runtimes", std::string(runtime) + ":" + file.string()};
    return found;
  };
  // A deno in its own install folder comes before node, since that folder is often not on the
  // PATH.
  if (home) {
    if (auto deno = program_in({(*home / ".deno/bin").string()}, "deno")) return hit("deno", *deno);
  }
  if (auto node = program_in(folders, "node")) return hit("node", *node);
  if (home) {
    if (auto node = newest_nvm_node(*home)) return hit("node", *node);
  }
  if (auto bun = program_in(folders, "bun")) return hit("bun", *bun);
  return std::nullopt;
}

// Finds out from the program's own help text whether it knows --js-runtimes. Starting yt-dlp is
// slow, so the answer is kept for each path and modification time.
bool takes_js_runtimes(const std::filesystem::path& program) {
  struct Seen {
    std::mutex lock;
    std::map<std::pair<std::string, std::int64_t>, bool> answers;
  };
  static Seen seen;
  struct stat info {};
  // A program that cannot be looked up gets no, and this answer is not kept.
  if (::stat(program.c_str(), &info) != 0) return false;
  // The time in nanoseconds is part of the key, so a program updated in place is asked again: 2 s
  // and 5 ns give 2000000005.
  const std::pair<std::string, std::int64_t> key{
      program.string(), std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
  // Held while the help runs too, so a second caller waits for the answer and does not start
  // another yt-dlp.
  std::lock_guard guard(seen.lock);
  if (const auto known = seen.answers.find(key); known != seen.answers.end()) return known->second;
  // An older yt-dlp stops with "no such option" when given the runtime.
  const auto help = output(Command{program, {"--ignore-config", "--help"}, {}, {}}, "yt-dlp",
                           std::chrono::seconds(60));
  const bool takes = help && help->find("--js-runtimes") != std::string::npos;
  seen.answers[key] = takes;
  return takes;
}

// True only when the chain ends at an issuer the system does not know. The first text alone is not
// enough, because an expired certificate or a wrong host name brings it as well. Self-signed is
// looked for in both spellings, since OpenSSL releases differ in the hyphen.
bool untrusted_certificate(std::string_view text) {
  return text.find("CERTIFICATE_VERIFY_FAILED") != std::string_view::npos &&
         (text.find("unable to get local issuer certificate") != std::string_view::npos ||
          text.find("self-signed certificate in certificate chain") != std::string_view::npos ||
          text.find("self signed certificate in certificate chain") != std::string_view::npos);
}

}  // namespace jvr_tools::proc
