#include <algorithm>

#include "jvr_crash/logs/logs.hpp"
#include "jvr_tools/commands.hpp"
#include "kiln_text/ascii.hpp"

namespace jvr_tools::proc {
namespace {

constexpr auto look_up_limit = std::chrono::seconds(90);

Result<Output> run_once(const std::filesystem::path& program, const Args& args,
                        std::string_view address) {
  auto command = ytdlp(program, args, address);
  if (!command) return std::unexpected(command.error());
  return output_warned(std::move(*command), "yt-dlp", look_up_limit);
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
  if (!result) return std::unexpected(result.error());
  return LookUp{std::move(result->out), LookedUp{std::move(result->warnings), false}};
}

}  // namespace jvr_tools::proc
