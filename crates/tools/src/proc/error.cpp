#include <string.h>

#include "jvr_tools/proc.hpp"
#include "kiln_text/ascii.hpp"

namespace jvr_tools::proc {
namespace {

template <class... Fs>
struct Overload : Fs... {
  using Fs::operator()...;
};
// clang before 17 deduces no aggregate's arguments without a guide.
template <class... Fs>
Overload(Fs...) -> Overload<Fs...>;

std::string stopped_text(const ProcError::Stopped& e) {
  using Why = ProcError::Stopped::Why;
  const std::string n = std::to_string(e.amount);
  switch (e.why) {
    case Why::Memory:
      return e.tool + " was stopped: it used more than " + n + " MB";
    case Why::Cpu:
      return e.tool + " was stopped: it used more than " + n + " s of processor time";
    case Why::Output:
      return e.tool + " was stopped: its answer is larger than " + n + " MB";
    case Why::Signal:
      break;
  }
  const char* name = ::sigabbrev_np(static_cast<int>(e.amount));
  return e.tool + " was stopped by signal " + n + (name ? std::string(" (SIG") + name + ")" : "");
}

}  // namespace

std::string ProcError::message() const {
  return std::visit(
      Overload{
          [](const BadArgument&) {
            return std::string("an argument contains a line break or NUL");
          },
          [](const Adapter& e) { return e.text; },
          [](const Timeout& e) { return e.tool + " took too long and was stopped"; },
          [](const Failed& e) { return e.tool + " failed: " + e.message; },
          [](const Start& e) { return "could not start " + e.tool + ": " + e.error.message(); },
          [](const PathTooLong& e) {
            return "the path is too long for this system with the files saved beside it: " +
                   e.path.string();
          },
          [](const Stopped& e) { return stopped_text(e); },
      },
      kind_);
}

jvr_platform::TreeBounds helper_bounds() {
  return {kHelperMemoryMb << 20, std::nullopt};
}

bool bounded(const ProcError& error) {
  return std::holds_alternative<ProcError::Stopped>(error.kind());
}

Result<std::string> safe(std::string_view text) {
  if (text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
    return std::unexpected(ProcError(ProcError::BadArgument{}));
  return std::string(text);
}

bool cookie_trouble(std::string_view text) {
  const std::string lower = kiln_text::ascii_lower(text);
  for (std::string_view sign :
       {"cookie database", "cookies database", "decrypt", "unknown cookie version", "keyring",
        "secretstorage", "kwallet", "local state", "failed to load cookies"})
    if (lower.find(sign) != std::string::npos) return true;
  return false;
}

}  // namespace jvr_tools::proc
