/*
 * Reads and writes small files for the tests and runs mktorrent and python3 to make torrents. A
 * tool that fails is recorded as a test failure, yet the function still returns what it has, so
 * callers go on.
 */
#include "pack.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "jvr_test/child.hpp"

namespace torrent_test {

// A file that can't be opened reads as empty, with no error.
Bytes read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::string read_string(const std::filesystem::path& path) {
  const auto bytes = read_bytes(path);
  return {bytes.begin(), bytes.end()};
}

std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory order is unspecified; sorting lets tests compare whole lists.
  std::ranges::sort(names);
  return names;
}

void write_text(const std::filesystem::path& path, std::string_view text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

Bytes pack_folder(const std::filesystem::path& root,
                  const std::map<std::string, std::string>& files, const std::string& tracker) {
  for (const auto& [path, content] : files)
    write_text(root / path, content);
  auto out = root;
  // Appends to the last name: seed/multi gives seed/multi.torrent beside the folder, not a file in
  // it.
  out += ".torrent";
  // mktorrent refuses to write over an existing file.
  std::filesystem::remove(out);
  // -l takes a power of two: 15 means pieces of 32768 bytes.
  jvr_test::Child packer(JVR_MKTORRENT,
                         {"-a", tracker, "-l", "15", "-o", out.string(), root.string()});
  packer.read_all();
  EXPECT_EQ(packer.wait(), 0) << "mktorrent " << root;
  return read_bytes(out);
}

std::string run_python(const std::filesystem::path& dir, const std::string& source,
                       const std::vector<std::string>& args) {
  const auto script = dir / "script.py";
  write_text(script, source);
  std::vector<std::string> all = {script.string()};
  all.insert(all.end(), args.begin(), args.end());
  jvr_test::Child python(JVR_PYTHON3, all);
  std::string out = python.read_all();
  EXPECT_EQ(python.wait(), 0) << "python3 " << script;
  return out;
}

}  // namespace torrent_test
