/*
 * Checks how a save behaves when the path it is given is a symbolic link. The first test builds
 * links from a table, saves through one of them with a RecordingFs, then looks at the real file,
 * the links and the folder the temporary file was renamed from. The second test finds the longest
 * chain that is still followed and checks the error beyond it.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "jvr_test/temp_dir.hpp"
#include "kiln_atomic/atomic_write.hpp"
#include "support.hpp"

namespace {

namespace fs = std::filesystem;
using jvr_test::read_file;
using jvr_test::TempDir;
using jvr_test::write_file;
using kiln_atomic::atomic_write;
using kiln_atomic_test::file_mode;
using kiln_atomic_test::temp_files;

// One link to create; `at` is a path inside the test's folder.
struct Link {
  const char* at;
  const char* to;  // a leading '/' stands for the test's folder
};

// With the folder /tmp/t, "/real.txt" becomes /tmp/t/real.txt. Other targets are stored as
// written, so the system resolves them from the folder of the link that holds them.
void make_links(const TempDir& dir, const std::vector<Link>& links) {
  for (const auto& link : links) {
    const std::string to = link.to[0] == '/' ? dir.path().string() + link.to : link.to;
    fs::create_directories((dir / link.at).parent_path());
    fs::create_symlink(to, dir / link.at);
  }
}

TEST(AtomicWriteLinks, ReplacesTheFileTheLinkPointsTo) {
  struct Case {
    const char* name;
    std::vector<Link> links;
    const char* write;
    const char* real;
    // When false the real file is not created first, so the link dangles and the save has to
    // create its target.
    bool real_exists;
  };
  const Case cases[] = {
      {"absolute target", {{"link", "/real.txt"}}, "link", "real.txt", true},
      {"relative target beside the link", {{"link", "real.txt"}}, "link", "real.txt", true},
      {"relative target in a sub folder", {{"link", "sub/real.txt"}}, "link", "sub/real.txt", true},
      {"relative target upwards", {{"sub/link", "../real.txt"}}, "sub/link", "real.txt", true},
      // Each link's target is relative to that link's own folder, not the first one's.
      {"chain across folders",
       {{"a/link", "../b/link2"}, {"b/link2", "real.txt"}},
       "a/link",
       "b/real.txt",
       true},
      {"dangling link creates its target", {{"link", "sub/new.txt"}}, "link", "sub/new.txt", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fs::create_directories(dir / "sub");
    const fs::path real = dir / c.real;
    // Needed before write_file: in the chain case the folder "b" does not exist yet.
    fs::create_directories(real.parent_path());
    if (c.real_exists) {
      write_file(real, "old");
      fs::permissions(real, static_cast<fs::perms>(0640));
    }
    make_links(dir, c.links);
    kiln_atomic_test::RecordingFs recorder;

    auto written = atomic_write(recorder, dir / c.write, "new");

    ASSERT_TRUE(written) << written.error().message;
    EXPECT_EQ(read_file(real), "new");
    if (c.real_exists) {
      // The replacement is a new file, so 0640 shows that the mode of the old one was carried
      // over.
      EXPECT_EQ(file_mode(real), 0640u) << std::oct << file_mode(real);
    }
    for (const auto& link : c.links) {
      // A rename onto the link's own path would have put a plain file in its place.
      EXPECT_TRUE(fs::is_symlink(dir / link.at)) << link.at;
    }
    // The temporary file sits beside the real file, so the rename stays on its volume.
    ASSERT_EQ(recorder.froms.size(), 1u);
    // Compares the folders themselves rather than their spelling, since a path resolved through
    // "../real.txt" may still contain "sub/..".
    EXPECT_TRUE(fs::equivalent(recorder.froms[0].parent_path(), real.parent_path()));
    EXPECT_TRUE(temp_files(real.parent_path()).empty());
  }
}

// The limit is exclusive: 39 links are followed, while the 40th gives invalid_argument. A loop
// ends in the same error, because following it only uses up the count.
TEST(AtomicWriteLinks, StopsAtFortyLinks) {
  struct Case {
    const char* name;
    int chain;  // links l0 -> l1 -> ... -> end; 0 for a loop of two links
    bool resolves;
  };
  const Case cases[] = {
      {"39 links", 39, true},
      {"40 links", 40, false},
      {"loop", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_file(dir / "end", "old");
    if (c.chain == 0) {
      fs::create_symlink("l1", dir / "l0");
      fs::create_symlink("l0", dir / "l1");
    }
    for (int i = 0; i < c.chain; ++i) {
      // The last link points at "end": a chain of 39 makes l0 to l38, with l38 -> end.
      const std::string next = i + 1 == c.chain ? "end" : "l" + std::to_string(i + 1);
      fs::create_symlink(next, dir / ("l" + std::to_string(i)));
    }
    const fs::path start = dir / "l0";

    auto written = atomic_write(start, "new");

    if (c.resolves) {
      ASSERT_TRUE(written) << written.error().message;
      EXPECT_EQ(read_file(dir / "end"), "new");
    } else {
      ASSERT_FALSE(written);
      EXPECT_TRUE(written.error().is(std::errc::invalid_argument));
      EXPECT_EQ(written.error().message,
                "cannot save " + start.string() + ": too many levels of symbolic links");
      // A refused save leaves the file at the end of the chain as it was; in the loop case no link
      // leads to it at all.
      EXPECT_EQ(read_file(dir / "end"), "old");
    }
    EXPECT_TRUE(fs::is_symlink(start));
    EXPECT_TRUE(temp_files(dir.path()).empty());
  }
}

}  // namespace
