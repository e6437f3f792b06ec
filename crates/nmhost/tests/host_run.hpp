#pragma once
// Runs the real host program with frames on its standard input and reads its reply frames.

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "jvr_test/child.hpp"
#include "jvr_test/temp_dir.hpp"

namespace skerrydownloadmanager_nmhost::testing {

inline std::filesystem::path host_program() {
  return JVR_NMHOST_PROGRAM;
}

inline std::string frame(std::string_view text) {
  auto n = static_cast<std::uint32_t>(text.size());
  std::string out;
  for (int shift = 0; shift < 32; shift += 8)
    out += static_cast<char>((n >> shift) & 0xFF);
  return out + std::string(text);
}

struct Ran {
  std::optional<int> status;
  std::vector<std::string> replies;
  std::string rest;  // bytes after the last whole frame
  std::string out;   // standard output as text (the registration modes)
  std::string err;
};

inline std::vector<std::string> frames_of(std::string_view out, std::string* rest) {
  std::vector<std::string> replies;
  while (out.size() >= 4) {
    std::uint32_t n = 0;
    for (int i = 3; i >= 0; --i)
      n = n << 8 | static_cast<unsigned char>(out[static_cast<std::size_t>(i)]);
    if (out.size() < 4 + n) break;
    replies.emplace_back(out.substr(4, n));
    out.remove_prefix(4 + n);
  }
  *rest = std::string(out);
  return replies;
}

// Writes the whole input, closes it and collects everything the host writes.
inline Ran run_host(const std::filesystem::path& program, const std::vector<std::string>& args,
                    std::string_view input, const jvr_test::Child::Options& options = {}) {
  // The host may end before it has read everything; the test must not die of that.
  std::signal(SIGPIPE, SIG_IGN);
  jvr_test::TempDir errors;
  const std::string err_file = (errors / "stderr").string();
  std::vector<std::string> shell{"-c", "exec \"$0\" \"$@\" 2>'" + err_file + "'", program.string()};
  shell.insert(shell.end(), args.begin(), args.end());
  jvr_test::Child child("/bin/sh", shell, options);
  child.write_input(input);
  child.close_input();
  Ran ran;
  ran.out = child.read_all(std::chrono::seconds(90));
  ran.status = child.wait(std::chrono::seconds(90));
  ran.err = jvr_test::read_file(err_file);
  ran.replies = frames_of(ran.out, &ran.rest);
  return ran;
}

}  // namespace skerrydownloadmanager_nmhost::testing
