#include "run/output.hpp"

#include "jvr_tools/proc.hpp"

namespace jvr_tools {
namespace {

// A program that floods its output is not the one asked for.
constexpr std::uint64_t kLongestAnswer = 1u << 20;

}  // namespace

// Through the helper supervisor, so that a probe runs under the bounds of every helper.
std::optional<std::string> run_for_output(const std::filesystem::path& program,
                                          const std::vector<std::string>& args,
                                          std::chrono::milliseconds limit) {
  auto ran = proc::output_warned(proc::Command{program, args, {}, {}}, program.filename().string(),
                                 limit, kLongestAnswer);
  if (!ran) return std::nullopt;
  return std::move(ran->out);
}

}  // namespace jvr_tools
