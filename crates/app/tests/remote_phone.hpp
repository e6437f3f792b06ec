#pragma once
// A phone's side of the real program's remote control: the program headless on a loopback
// port, curl as the phone's HTTPS client, and the pairing that gives it a token.

#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "headless_run.hpp"
#include "jvr_test/child.hpp"

namespace remote_phone {

namespace fs = std::filesystem;
using namespace headless_run;

inline constexpr char kPairingPrompt[] =
    "No device is paired yet. Open the address (or scan this) and enter the code ";

// A program's whole output and how it ended, its standard error joined to its output.
struct Ended {
  std::optional<int> status;
  std::string out;
};

inline Ended run_to_end(const std::vector<std::string>& command,
                        const jvr_test::Child::Options& options = clean_env()) {
  std::vector<std::string> shell{"-c", "exec \"$0\" \"$@\" 2>&1"};
  shell.insert(shell.end(), command.begin(), command.end());
  jvr_test::Child child("/bin/sh", shell, options);
  Ended ran;
  ran.out = child.read_all(kGenerous);
  ran.status = child.wait(kGenerous);
  return ran;
}

inline std::unique_ptr<jvr_test::Child> start_listening(
    const fs::path& data, std::uint16_t port, std::map<std::string, std::string> more = {}) {
  more.emplace("JVR_REMOTE_LISTEN", "127.0.0.1");
  more.emplace("JVR_REMOTE_PORT", std::to_string(port));
  return start({"--data", data.string()}, clean_env(std::move(more)));
}

// The output up to the fingerprint line.
inline void read_past_fingerprint(jvr_test::Child& program) {
  while (auto line = program.read_line(kGenerous)) {
    if (line->starts_with("Its certificate's SHA-256 fingerprint: ")) return;
  }
  ADD_FAILURE() << "no fingerprint line";
}

// The code of the pairing prompt that follows the fingerprint, its drawing read past; empty
// when there is none.
inline std::string prompted_code(jvr_test::Child& program) {
  read_past_fingerprint(program);
  const std::string prompt = program.read_line(kGenerous).value_or("");
  if (!prompt.starts_with(kPairingPrompt)) return {};
  while (auto line = program.read_line(kGenerous)) {
    if (line->empty()) break;
  }
  const std::string shown = prompt.substr(std::strlen(kPairingPrompt), 9);
  return shown.substr(0, 4) + shown.substr(5);
}

struct Answer {
  int status = 0;
  std::string body;
};

// One HTTPS request to the program by curl; `more` are curl's own arguments.
inline Answer curl(std::uint16_t port, const std::string& target,
                   std::vector<std::string> more = {}) {
  std::vector<std::string> command{"curl", "-sk", "--max-time", "60", "-w", "\n%{http_code}"};
  command.insert(command.end(), more.begin(), more.end());
  command.push_back("https://127.0.0.1:" + std::to_string(port) + target);
  const Ended ran = run_to_end(command);
  const auto cut = ran.out.rfind('\n');
  if (cut == std::string::npos) return {};
  return Answer{std::atoi(ran.out.c_str() + cut + 1), ran.out.substr(0, cut)};
}

// A paired phone: the token goes with every request.
struct Phone {
  std::uint16_t port = 0;
  std::string token;

  Answer get(const std::string& target) const {
    return curl(port, target, {"-H", "Authorization: Bearer " + token});
  }
  Answer post(const std::string& target, const std::string& body,
              const std::string& type = "application/json") const {
    return curl(port, target,
                {"-H", "Authorization: Bearer " + token, "-H", "Content-Type: " + type,
                 "--data-binary", body});
  }
  // The body from a file, for bodies too large for an argument.
  Answer upload(const std::string& target, const fs::path& file) const {
    return curl(port, target,
                {"-H", "Authorization: Bearer " + token, "-H",
                 "Content-Type: application/x-bittorrent", "--data-binary", "@" + file.string()});
  }
};

// Trades the code for a token; an empty token when the program refuses.
inline Phone paired(std::uint16_t port, const std::string& code, const std::string& name) {
  const Answer answer = curl(port, "/api/pair",
                             {"-H", "Content-Type: application/json", "--data-binary",
                              nlohmann::json{{"code", code}, {"name", name}}.dump()});
  const auto device = nlohmann::json::parse(answer.body, nullptr, false);
  return Phone{port, device.is_object() ? device.value("token", "") : ""};
}

}  // namespace remote_phone
