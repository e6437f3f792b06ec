/*
 * Picks the program's mode from its first argument and turns each outcome into exit code 0 or 1.
 * The registration modes look up the home folder, pass the refusals and print the resulting lines
 * on stdout. The host mode hands stdin and stdout to the message loop once the arguments name the
 * known extension, so errors go to stderr, away from the replies.
 */
#include "skerrydownloadmanager_nmhost/entry.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <ranges>

#include "jvr_browser/extension.hpp"
#include "skerrydownloadmanager_nmhost/loop.hpp"
#include "skerrydownloadmanager_nmhost/registration.hpp"
#include "skerrydownloadmanager_nmhost/services.hpp"

namespace skerrydownloadmanager_nmhost {
namespace {

namespace fs = std::filesystem;

int fail(std::string_view text) {
  std::cerr << kProgramName << ": " << text << '\n' << std::flush;
  return 1;
}

// Prints only a complete result: on failure there are no lines, just the error through fail and
// exit code 1.
int report(const std::expected<Lines, std::string>& outcome) {
  if (!outcome) return fail(outcome.error());
  for (const std::string& line : *outcome)
    std::cout << line << '\n';
  std::cout << std::flush;
  return 0;
}

int host_loop() {
  auto r = serve();
  return r ? 0 : fail(r.error());
}

// Reads args[0] without a check, so args must not be empty; main tests that first. Chromium
// browsers pass the extension's origin first, with the closing slash, while Firefox passes the
// manifest path and then the extension id.
bool accepted_caller(const std::vector<std::string>& args) {
  for (const std::string& id : jvr_browser::extension::chromium_ids()) {
    if (args[0] == "chrome-extension://" + id + "/") return true;
  }
  return args.size() >= 2 && args[1] == jvr_browser::extension::kFirefoxId;
}

std::optional<fs::path> home() {
  const char* h = std::getenv("HOME");
  // An empty HOME counts as unset, because joining to an empty path would give folders relative to
  // the current one.
  if (h == nullptr || *h == '\0') return std::nullopt;
  return fs::path(h);
}

// --register and --repair: the refusals, then the mode.
template <class Mode>
int registering(Mode mode) {
  if (auto refusal = portable_refused()) return fail(*refusal);
  auto program = this_program();
  if (!program) return fail(program.error());
  if (auto refusal = temporary_refused(*program)) return fail(*refusal);
  return report(mode(*program));
}

}  // namespace

std::string bracket_form(const std::vector<std::string>& args) {
  std::string out = "[";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) out += ", ";
    out += '"';
    for (char c : args[i]) {
      // Plain char may be signed: byte 0xC3 would be negative and pass for a control character
      // below 0x20. As unsigned it is 195 and is copied, so UTF-8 text stays readable.
      auto u = static_cast<unsigned char>(c);
      if (c == '"' || c == '\\') {
        out += '\\';
        out += c;
      } else if (c == '\n') {
        out += "\\n";
      } else if (c == '\r') {
        out += "\\r";
      } else if (c == '\t') {
        out += "\\t";
      } else if (u < 0x20 || u == 0x7F) {
        char code[16];
        std::snprintf(code, sizeof code, "\\u{%x}", static_cast<unsigned>(u));
        out += code;
      } else {
        out += c;
      }
    }
    out += '"';
  }
  return out + "]";
}

int main(const std::vector<std::string>& args) {
  // A browser that closes the pipe must end the loop with an error, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  const bool all_users = std::ranges::find(args, "--all-users") != args.end();
  const std::string first = args.empty() ? std::string() : args[0];
  auto places = [&](bool machine) -> std::optional<Places> {
    if (machine) return Places{{}, true, {}};
    auto h = home();
    if (!h) return std::nullopt;
    return Places{*h, false, {}};
  };
  if (first == "--register" || first == "--repair") {
    bool repair = first == "--repair";
    // Repair compares the user's registrations with the computer's, so it ignores --all-users and
    // always needs HOME.
    auto user = places(repair ? false : all_users);
    if (!user) return fail("HOME is not set: there is no folder to register the browsers in");
    return registering([&](const fs::path& program) {
      // The machine branch of places never returns nullopt, so this dereference holds.
      return repair ? repair_hosts(*user, *places(true), program) : register_hosts(*user, program);
    });
  }
  if (first == "--unregister") {
    auto where = places(all_users);
    if (!where) return fail("HOME is not set: there is no folder to register the browsers in");
    return report(unregister_hosts(*where));
  }
  if (first == "--safari") {
    // Set before the loop starts, as host_loop returns only when serving is over.
    SAFARI = true;
    return host_loop();
  }
  if (first == "--package-manifests")
    return fail("--package-manifests: the .deb and .rpm are Linux's");
  if (!args.empty() && accepted_caller(args)) return host_loop();
  return fail("refusing caller " + bracket_form(args) +
              ": not the Skerry Download Manager extension");
}

}  // namespace skerrydownloadmanager_nmhost
