/*
 * Hashes generated files with digest_counted and has outside programs hash the same files, then
 * compares the hex texts, so no digests of the random data are stored here. The four named
 * algorithms are checked against coreutils, CRC-32 against gzip's trailer. The byte counter handed
 * in by the caller is checked along with the digests. A second test covers comparison with an
 * expected hash, and the errors for a missing path and for a directory.
 */
#include "jvr_engine/verify/digest.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "jvr_test/child.hpp"
#include "jvr_test/temp_dir.hpp"

namespace jvr_engine::verify {
namespace {

// The high half of a byte comes first and zeros stay: 0x0f gives "0f", as the programs print it.
std::string hex(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (auto b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// The first word of what a coreutils checksum program prints for the file.
std::string coreutils(const std::string& program, const std::filesystem::path& file) {
  jvr_test::Child child("/usr/bin/" + program, {file.string()});
  const auto line = child.read_line();
  EXPECT_EQ(child.wait(), 0);
  // An absent line gives an empty string, which equals no digest, so the caller's comparison fails
  // too.
  return line ? line->substr(0, line->find(' ')) : "";
}

// gzip's trailer holds the CRC-32 of the data, least significant byte first.
std::string gzip_crc(const std::filesystem::path& file) {
  // The path is passed as $1 instead of being pasted into the script, so the spaces in the file
  // names need no escaping; "sh" fills $0. The last 8 bytes are the CRC and then the data length,
  // and head keeps the CRC.
  jvr_test::Child child("/bin/sh", {"-c", "gzip -c < \"$1\" | tail -c 8 | head -c 4 | od -An -tx1",
                                    "sh", file.string()});
  std::string printed = child.read_all();
  EXPECT_EQ(child.wait(), 0);
  std::vector<std::string> bytes;
  std::string word;
  // The added space ends the last word even if the output has no newline after it.
  for (char c : printed + " ") {
    if (c == ' ' || c == '\n') {
      if (!word.empty()) bytes.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  EXPECT_EQ(bytes.size(), 4u);
  std::string crc;
  // For "abc" the trailer reads c2 41 24 35; backwards that is 352441c2, the byte order a Crc32
  // Hash holds.
  for (auto it = bytes.rbegin(); it != bytes.rend(); ++it)
    crc += *it;
  return crc;
}

std::string pseudo_random(std::size_t size) {
  // The fixed seed gives the same bytes in each run, so a failure can be repeated.
  std::mt19937 gen(12345);
  std::string data(size, '\0');
  for (auto& c : data)
    c = static_cast<char>(gen());
  return data;
}

TEST(Digest, MatchesTheSystemsChecksumPrograms) {
  jvr_test::TempDir dir;
  struct Case {
    std::string name;
    std::size_t size;
  };
  const std::vector<Case> files = {
      {"empty", 0},
      {"one byte", 1},
      {"one chunk exactly", 1'048'576},
      {"several chunks and a tail", 3 * 1'048'576 + 12'345},
  };
  struct Program {
    Algo algo;
    std::string program;
  };
  const std::vector<Program> programs = {{Algo::Md5, "md5sum"},
                                         {Algo::Sha1, "sha1sum"},
                                         {Algo::Sha256, "sha256sum"},
                                         {Algo::Sha512, "sha512sum"}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const auto path = dir / f.name;
    jvr_test::write_file(path, pseudo_random(f.size));
    for (const auto& p : programs) {
      SCOPED_TRACE(p.program);
      std::atomic<std::uint64_t> counter{5};  // added to, never reset
      const auto digest = digest_counted(path, p.algo, counter);
      ASSERT_TRUE(digest.has_value()) << digest.error().message;
      EXPECT_EQ(digest->algo, p.algo);
      EXPECT_EQ(digest->value.size(), digest_len(p.algo));
      EXPECT_EQ(hex(digest->value), coreutils(p.program, path));
      EXPECT_EQ(counter.load(), 5 + f.size);
    }
    std::atomic<std::uint64_t> counter{0};
    const auto crc = digest_counted(path, Algo::Crc32, counter);
    ASSERT_TRUE(crc.has_value());
    EXPECT_EQ(hex(crc->value), gzip_crc(path));
    if (f.size == 0) {
      EXPECT_EQ(hex(crc->value), "00000000");
    }
    EXPECT_EQ(counter.load(), f.size);
  }
}

TEST(Digest, ComparesAndReportsReadFailures) {
  jvr_test::TempDir dir;
  jvr_test::write_file(dir / "abc", "abc");
  std::atomic<std::uint64_t> counter{0};
  const Hash crc_of_abc{Algo::Crc32, {0x35, 0x24, 0x41, 0xc2}};
  EXPECT_EQ(matches_counted(dir / "abc", crc_of_abc, counter), true);
  Hash wrong = crc_of_abc;
  // Turns the last byte from c2 into c3, so a comparison that left out the end would be noticed.
  wrong.value[3] ^= 1;
  EXPECT_EQ(matches_counted(dir / "abc", wrong, counter), false);

  const auto missing = digest_counted(dir / "missing", Algo::Md5, counter);
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(missing.error().is(std::errc::no_such_file_or_directory));
  const auto folder = matches_counted(dir.path(), crc_of_abc, counter);
  ASSERT_FALSE(folder.has_value());
  EXPECT_TRUE(folder.error().is(std::errc::is_a_directory));
}

}  // namespace
}  // namespace jvr_engine::verify
