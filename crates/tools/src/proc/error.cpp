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
      },
      kind_);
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
