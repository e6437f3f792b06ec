#pragma once
// Release archives made for a test by Python's zipfile and tarfile.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace jvr_tools::testing {

struct Member {
  std::string name;
  std::string kind = "file";  // "file", "exec", "dir", "symlink", "hardlink"
  std::string content;
  std::string target;        // of a link
  std::uint64_t random = 0;  // with size: that many bytes of a seeded random stream
  std::uint64_t size = 0;
};

void make_zip(const std::filesystem::path& path, const std::vector<Member>& members);
void make_tar_xz(const std::filesystem::path& path, const std::vector<Member>& members);
void make_tar_gz(const std::filesystem::path& path, const std::vector<Member>& members);

// "sha256sum"'s line for each file, as a publisher's checksum list has them.
std::string sums_of(const std::filesystem::path& folder, const std::vector<std::string>& names);

}  // namespace jvr_tools::testing
