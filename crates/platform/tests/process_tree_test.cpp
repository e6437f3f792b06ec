// PATH's folders as helpers get them, on real folders and links.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "jvr_platform/process_tree.hpp"
#include "jvr_test/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using Folders = std::vector<std::string>;

// Empty pieces are dropped both ways: "/a::/b c:rel:" gives three folders, though an empty piece
// in PATH traditionally means the current folder.
TEST(SearchPath, SplitsAndJoinsAtColons) {
  EXPECT_EQ(jvr_platform::split_search_path("/a::/b c:rel:"), (Folders{"/a", "/b c", "rel"}));
  EXPECT_EQ(jvr_platform::split_search_path(""), Folders{});
  // A folder holding ":" cannot be written in PATH at all.
  EXPECT_EQ(jvr_platform::join_search_path({"/a", "/x:y", "", "rel"}), "/a:rel");
}

TEST(SearchPath, KeepsExistingFoldersAndResolvesLinks) {
  jvr_test::TempDir temp;
  // The temporary path may itself run through a link, and the results are compared as text.
  const fs::path dir = fs::canonical(temp.path());
  fs::create_directories(dir / "real/bin");
  fs::create_directories(dir / "plain");
  fs::create_symlink(dir / "real", dir / "linked");
  fs::create_symlink(dir / "real/bin", dir / "bin-link");
  jvr_test::write_file(dir / "file", "x");
  const auto before = fs::current_path();
  // The relative "plain" exists only as seen from here.
  fs::current_path(dir);
  const Folders given{
      (dir / "plain").string(),      (dir / "missing").string(),  "plain",
      (dir / "linked/bin").string(), (dir / "bin-link").string(), (dir / "file").string()};
  const auto real = fs::canonical(dir / "real/bin").string();
  // Entries reached without links stay as written, relative or not. Both links become real/bin,
  // and the duplicate is kept.
  EXPECT_EQ(jvr_platform::usable_dirs(given),
            (Folders{(dir / "plain").string(), "plain", real, real}));
  // The working folder belongs to the whole process, so later tests would otherwise start in a
  // removed folder.
  fs::current_path(before);
}

}  // namespace
