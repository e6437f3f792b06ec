// Runs a fuzz target's LLVMFuzzerTestOneInput once on every file of the folders (or files)
// named, as libFuzzer's -runs=0 does, for a compiler without libFuzzer. Fails when nothing was
// run, so that a wrong corpus path cannot pass.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::filesystem::path> inputs_of(const std::filesystem::path& named) {
  std::vector<std::filesystem::path> found;
  std::error_code error;
  if (std::filesystem::is_regular_file(named, error)) {
    found.push_back(named);
    return found;
  }
  for (const auto& entry : std::filesystem::directory_iterator(named, error)) {
    if (entry.is_regular_file(error)) {
      found.push_back(entry.path());
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

bool replay_one(const std::filesystem::path& input) {
  std::ifstream in(input, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "replay: cannot read %s\n", input.c_str());
    return false;
  }
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
  // A copy of exactly its size, so that the sanitizer sees a read past the end.
  const auto copy = std::make_unique<std::uint8_t[]>(std::max<std::size_t>(bytes.size(), 1));
  std::copy(bytes.begin(), bytes.end(), copy.get());
  std::fprintf(stderr, "replay: %s\n", input.c_str());
  LLVMFuzzerTestOneInput(bytes.empty() ? nullptr : copy.get(), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t ran = 0;
  for (int i = 1; i < argc; ++i) {
    for (const auto& input : inputs_of(argv[i])) {
      if (!replay_one(input)) {
        return 1;
      }
      ++ran;
    }
  }
  std::fprintf(stderr, "replay: %zu inputs\n", ran);
  return ran == 0 ? 1 : 0;
}
