#include <algorithm>
#include <nlohmann/json.hpp>

#include "jvr_crash/logs/logs.hpp"
#include "jvr_tools/commands.hpp"
#include "jvr_tools/pages.hpp"
#include "jvr_tools/resolve/retype.hpp"
#include "jvr_tools/servers.hpp"
#include "kiln_text/ascii.hpp"

namespace jvr_tools::proc {
namespace {

constexpr auto look_up_limit = std::chrono::seconds(90);

// Formats that yt-dlp named by a page's or a script's extension get the one of what they hold.
void retype_all(std::string& out) {
  auto record = nlohmann::json::parse(out, nullptr, false);
  if (record.is_discarded()) return;
  bool changed = resolve::retype(record);
  if (record.is_object()) {
    for (const char* list : {"formats", "requested_formats"}) {
      const auto found = record.find(list);
      if (found == record.end() || !found->is_array()) continue;
      for (auto& format : *found)
        changed = resolve::retype(format) || changed;
    }
  }
  if (!changed) return;
  try {
    out = record.dump();
  } catch (const nlohmann::json::exception&) {
    // Unwritable text stays as yt-dlp wrote it.
  }
}

Result<Output> run_once(const std::filesystem::path& program, const Args& args,
                        std::string_view address) {
  auto command = ytdlp(program, args, address);
  if (!command) return std::unexpected(command.error());
  auto output = output_warned(std::move(*command), "yt-dlp", look_up_limit);
  if (output) retype_all(output->out);
  return output;
}

bool network_trouble(const ProcError& error) {
  const auto* failed = std::get_if<ProcError::Failed>(&error.kind());
  if (failed == nullptr || failed->message.find("CERTIFICATE_VERIFY_FAILED") != std::string::npos)
    return false;
  const std::string lower = kiln_text::ascii_lower(failed->message);
  return std::ranges::any_of(
      std::initializer_list<std::string_view>{
          "timed out", "read timeout", "connect timeout", "transporterror", "connection reset",
          "connection aborted", "remote end closed", "http error 5"},
      [&](std::string_view sign) { return lower.find(sign) != std::string::npos; });
}

// A quick attempt first; a network failure of it gets yt-dlp's own, more patient time-outs.
Result<Output> ask(const std::filesystem::path& program, const Args& args,
                   std::string_view address) {
  if (std::ranges::find(args, "--socket-timeout") != args.end() ||
      std::ranges::find(args, "--extractor-retries") != args.end())
    return run_once(program, args, address);
  Args quick = args;
  quick.insert(quick.end(), {"--socket-timeout", "5", "--extractor-retries", "0"});
  auto first = run_once(program, quick, address);
  if (!first && network_trouble(first.error())) return run_once(program, args, address);
  return first;
}

bool untrusted(const Result<Output>& result) {
  return !result && untrusted_certificate(result.error().message());
}

}  // namespace

Result<LookUp> look_up(const std::filesystem::path& program, const Args& args,
                       std::string_view address) {
  auto result = ask(program, args, address);
  // A helper stopped by its bounds would be stopped again: it is never asked twice.
  if (!result && bounded(result.error())) return std::unexpected(result.error());
  if (untrusted(result) && !system_certs()) {
    jvr_crash::logs::logger("jvr_tools")
        .info("yt-dlp didn't trust the site's certificate: asking with the system's ({})",
              result.error().message());
    set_system_certs(true);
    auto second = ask(program, args, address);
    if (untrusted(second)) {
      set_system_certs(false);
    } else {
      result = std::move(second);
    }
  }
  if (result) return LookUp{std::move(result->out), LookedUp{std::move(result->warnings), false}};

  const std::string first = result.error().message();
  const bool cookie_trouble = servers::format_unavailable(first) ||
                              (youtube::is_youtube(address) && youtube::refused_signed_in(first));
  if (!cookie_trouble || !with_cookies(args, browser_cookies())) {
    return std::unexpected(result.error());
  }
  auto bare = ask(program, without_cookies(args), address);
  auto& log = jvr_crash::logs::logger("jvr_tools");
  if (!bare) {
    log.info("yt-dlp's look-up failed with the browser's cookies ({}), and without them ({})",
             first, bare.error().message());
    return std::unexpected(result.error());
  }
  log.info("yt-dlp's look-up failed with the browser's cookies ({}); without them, it worked",
           first);
  return LookUp{std::move(bare->out), LookedUp{std::move(bare->warnings), true}};
}

}  // namespace jvr_tools::proc
