#include "kiln_os/regular_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class RegularRead : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "regular-read-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  fs::path write(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return dir / name;
  }
  fs::path dir;
};

TEST_F(RegularRead, TakesARegularFileUpToItsLimit) {
  const std::string bytes(300'000, 'x');
  const auto path = write("state.json", bytes);
  EXPECT_EQ(kiln_os::read_regular(path, bytes.size()), bytes);
  const auto over = kiln_os::read_regular(path, bytes.size() - 1);
  ASSERT_FALSE(over);
  EXPECT_TRUE(over.error().is(std::errc::file_too_large)) << over.error().message;
}

TEST_F(RegularRead, RefusesWhatIsNotARegularFileWithoutWaiting) {
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_directory(dir / "folder");
  struct Case {
    const char* name;
    std::errc kind;
  };
  // A FIFO without a writer would block a plain open for ever.
  for (const Case& c :
       {Case{"fifo", std::errc::invalid_argument}, Case{"folder", std::errc::is_a_directory},
        Case{"missing", std::errc::no_such_file_or_directory}}) {
    const auto read = kiln_os::read_regular(dir / c.name, 1 << 20);
    ASSERT_FALSE(read) << c.name;
    EXPECT_TRUE(read.error().is(c.kind)) << c.name << ": " << read.error().message;
  }
}

}  // namespace
