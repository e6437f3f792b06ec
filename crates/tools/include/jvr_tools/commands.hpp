#pragma once
// The command lines of yt-dlp and gallery-dl: routed like the program's own traffic, with the
// user's browser cookies and a JavaScript runtime, and yt-dlp's page look-up with its retries.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_engine/dns/choice.hpp"
#include "jvr_engine/download/proxy.hpp"
#include "jvr_engine/net/route.hpp"
#include "jvr_tools/cookies.hpp"
#include "jvr_tools/installed.hpp"
#include "jvr_tools/proc.hpp"

namespace jvr_tools::proc {

// The choices the controller and the command line publish for the helpers; each replaces the
// stored value only when it differs.
void set_route(const std::optional<jvr_engine::net::Route>& route);
void set_proxy(const jvr_engine::download::Proxy& proxy);
void set_dns(const std::optional<jvr_engine::dns::DnsChoice>& dns);
std::optional<jvr_engine::net::Route> route();
jvr_engine::download::Proxy proxy();

// Routes the command like the program's traffic; the arguments to add near its end. A proxy
// login goes only into the environment, never on a command line another user can read.
Result<Args> through_adapter(Command& command, bool gallery_dl,
                             const std::optional<std::string>& address);

Command ytdlp_command(const std::filesystem::path& program);
// Adds the caller's arguments and the browser-cookie arguments.
Result<void> layers(Command& command, const Args& args);
Result<Command> ytdlp(const std::filesystem::path& program, const Args& args,
                      std::string_view address);
Result<Command> ytdlp_info(const std::filesystem::path& program, const Args& args,
                           const std::filesystem::path& info);
Result<Command> gallery_dl(const Installed& installed, const Args& args, std::string_view address);

// The first absolute folder's file of that name.
std::optional<std::filesystem::path> program_in(const std::vector<std::string>& folders,
                                                std::string_view name);
// The arguments naming a JavaScript runtime: empty when yt-dlp finds one by itself, none when
// there is none.
std::optional<Args> js_runtime_found();
// Whether this yt-dlp takes "--js-runtimes"; asked once per program file and its change time.
bool takes_js_runtimes(const std::filesystem::path& program);

bool untrusted_certificate(std::string_view text);
// Whether look-ups add "--compat-options no-certifi" (after a certificate the site's own bundle
// did not trust).
bool system_certs();
void set_system_certs(bool on);

struct LookedUp {
  std::vector<std::string> warnings;
  bool without_cookies = false;
};
struct LookUp {
  std::string json;
  LookedUp info;
};
// Looks the page up with yt-dlp, blocking the calling thread.
Result<LookUp> look_up(const std::filesystem::path& program, const Args& args,
                       std::string_view address);

}  // namespace jvr_tools::proc
