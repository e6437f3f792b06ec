/*
 * Builds a symbol text for a 64-bit ELF executable: a MODULE line, then FUNC lines made from the
 * output of nm, with addresses relative to the start of the image. If nm cannot be started, the
 * MODULE line is returned alone.
 */
#include "jvr_test/nm_symbols.hpp"

#include <elf.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace jvr_test {
namespace {

// The address the image's first loaded segment asks for.
std::uint64_t image_start(const std::string& exe) {
  std::ifstream in(exe, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
  Elf64_Ehdr header{};
  if (bytes.size() < sizeof header) return 0;
  std::memcpy(&header, bytes.data(), sizeof header);
  for (std::size_t i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr ph{};
    // A program header table that runs past the end of the file ends the search.
    if (header.e_phoff + (i + 1) * sizeof ph > bytes.size()) break;
    std::memcpy(&ph, bytes.data() + header.e_phoff + i * sizeof ph, sizeof ph);
    // Rounded down to a 4 KiB boundary: 0x401234 gives 0x401000.
    if (ph.p_type == PT_LOAD) return ph.p_vaddr & ~std::uint64_t{0xFFF};
  }
  return 0;
}

}  // namespace

std::string sym_from_nm(const std::string& exe, const std::string& id) {
  const std::uint64_t start = image_start(exe);
  std::string text =
      "MODULE Linux x86_64 " + id + " " + std::filesystem::path(exe).filename().string() + "\n";
  FILE* nm = ::popen(("nm -S -C --defined-only '" + exe + "'").c_str(), "r");
  if (!nm) return text;
  char buffer[8192];
  while (std::fgets(buffer, sizeof buffer, nm)) {
    std::istringstream in(buffer);
    std::string address, size, type, name;
    in >> address >> size >> type;
    std::getline(in >> std::ws, name);
    // For a symbol without a size nm leaves that column out, so its type lands in size and its
    // name in type, and the line is dropped here.
    if ((type != "t" && type != "T") || name.empty()) continue;
    std::ostringstream line;
    // With a start of 0x400000, address 401130 is written as 1130.
    line << "FUNC " << std::hex << (std::stoull(address, nullptr, 16) - start) << " " << size
         << " 0 " << name << "\n";
    text += line.str();
  }
  ::pclose(nm);
  return text;
}

}  // namespace jvr_test
