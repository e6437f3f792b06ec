// Archives split into volumes as users download them, one add a part or one grabber package:
// every part filed in one folder whatever its name, one extraction once all are in.
#include <gtest/gtest.h>

#include <functional>

#include "app_fixture.hpp"
#include "jvr_test/http_server.hpp"
#include "skerrydownloadmanager/grabber/grabber.hpp"

namespace skerrydownloadmanager::app {
namespace {

using namespace std::chrono_literals;

class SplitSetsTest : public AppTest {
 protected:
  std::unique_ptr<App> fresh() {
    // Each case gets a new App, so its rows and logs start empty and the counts of notes belong to
    // that case.
    auto a = make({}, std::make_shared<jvr_engine::rt::Runtime>(2));
    a->list.download_dir = DownloadDir{downloads_.path(), true};
    a->list.settings.show_progress = false;
    a->list.settings.grabber_check = false;
    // The test does not ask for an extraction itself; this setting is what lets one start after
    // the downloads.
    a->list.settings.extract_auto = true;
    return a;
  }
  // Sums over the logs of all rows, because the note on a set may be in the log of whichever part
  // it was written to.
  std::size_t notes(const App& a, std::string_view start) const {
    std::size_t n = 0;
    for (const model::Item& row : a.list.items)
      n += static_cast<std::size_t>(std::ranges::count_if(
          row.log, [&](const auto& line) { return line.text.starts_with(start); }));
    return n;
  }
  std::string logs(const App& a) const {
    std::string out;
    for (const model::Item& row : a.list.items) {
      out += row.file_name + " in " + row.dest.parent_path().string() + ":\n";
      for (const auto& line : row.log)
        out += "  " + std::string(line.text) + "\n";
    }
    return out;
  }
  // Outlives the App of each case, which is local to the loop, and is emptied between cases.
  jvr_test::TempDir downloads_;
};

TEST_F(SplitSetsTest, EachSetLandsInOneFolderAndIsExtractedOnceHoweverItsPartsCame) {
  jvr_test::TempDir src;
  // Random bytes do not compress, so the volume size decides the number of parts: 420000 bytes in
  // volumes of 100k make about five. Needs a shell with zip and 7zz.
  ASSERT_EQ(std::system(("cd '" + src.path().string() +
                         "' && mkdir -p tree/sub && head -c 420000 /dev/urandom > tree/a.bin && "
                         "echo deep > tree/sub/b.txt && zip -q -r -s 100k span.zip tree && " +
                         "7zz a -bd -mx=0 -v100k set.7z tree >/dev/null")
                            .c_str()),
            0);
  const auto parts_of = [&](std::string_view start) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(src.path())) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(start)) names.push_back(name);
    }
    // Directory order is unspecified; sorting makes the reversal below give a known order.
    std::ranges::sort(names);
    return names;
  };
  jvr_test::HttpServer server;
  for (const auto& entry : fs::directory_iterator(src.path())) {
    // Skips the tree folder, which lies beside the archives and is kept for the comparison at the
    // end.
    if (!entry.is_regular_file()) continue;
    jvr_test::FileResource file;
    file.body = jvr_test::read_file(entry.path());
    server.on_file("/" + entry.path().filename().string(), file);
  }
  struct Case {
    const char* set;  // the names' start
    bool grabber;     // one package of the link grabber; else one add a part
  };
  const Case cases[] = {{"span.", false}, {"span.", true}, {"set.7z.", false}, {"set.7z.", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.set) + (c.grabber ? " by the grabber" : " added one by one"));
    // Files left by the case before could satisfy the checks for existing parts and for the
    // extracted tree.
    for (const auto& entry : fs::directory_iterator(downloads_.path()))
      fs::remove_all(entry.path());
    std::vector<std::string> parts = parts_of(c.set);
    ASSERT_GE(parts.size(), 4u);
    // The last part first: span.zip before span.z01, set.7z.005 before set.7z.001.
    std::ranges::reverse(parts);
    auto a = fresh();
    if (c.grabber) {
      Command links;
      for (const std::string& name : parts)
        links.links.push_back(server.url("/" + name));
      a->handle_command(links);
      ASSERT_TRUE(a->windows.grabber.has_value());
      // The links of one set must be grouped into a single package, although their names differ in
      // the extension.
      ASSERT_EQ(a->windows.grabber->packages.size(), 1u);
      a->grabber_done(true);
    } else {
      for (const std::string& name : parts) {
        Command add;
        add.url = server.url("/" + name);
        add.silent = true;
        a->handle_command(add);
      }
    }
    ASSERT_EQ(a->list.items.size(), parts.size());
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    // Waits for a first result and then until no extraction is busy, so a wrong second extraction
    // still running would be counted too. The deadline turns a stuck download into a failed check
    // instead of a hang.
    while (
        std::chrono::steady_clock::now() < deadline &&
        (notes(*a, "Extracted ") + notes(*a, "Couldn't extract") == 0 || a->work.extracts.busy())) {
      // Tested on each pass, since the grabber may be absent: it is not opened when the parts are
      // added one by one.
      if (a->windows.grabber) a->grabber_step();
      a->poll();
      std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(notes(*a, "Extracted "), 1u) << logs(*a);
    EXPECT_EQ(notes(*a, "Couldn't extract"), 0u) << logs(*a);
    const fs::path folder = a->list.items.front().dest.parent_path();
    for (const model::Item& row : a->list.items) {
      EXPECT_EQ(row.dest.parent_path(), folder) << row.file_name;
      EXPECT_TRUE(fs::exists(row.dest)) << row.file_name;
    }
    // diff -r exits with 0 only when both trees hold the same files with the same contents, so a
    // missing, extra or damaged file fails here.
    EXPECT_EQ(std::system(
                  ("diff -r '" + (src / "tree").string() + "' '" + (folder / "tree").string() + "'")
                      .c_str()),
              0)
        << logs(*a);
  }
}

}  // namespace
}  // namespace skerrydownloadmanager::app
