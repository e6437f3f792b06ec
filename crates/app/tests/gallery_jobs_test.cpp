// Gallery rows in the real program, headless: the computer's gallery-dl on an image a server on
// 127.0.0.1 serves, a scripted gallery-dl of a version whose listing the engine fetches, and a
// computer without any gallery-dl.
#include <gtest/gtest.h>

#include "helper_jobs.hpp"
#include "jvr_tools/gallery_job.hpp"

namespace {

using namespace helper_jobs;

// The address is dereferenced straight after parsing, so it must be one that parses. The row is
// left Stopped and the tests start it themselves with the start command. A limit of 1 shows up
// later as "--range 1-1" among gallery-dl's arguments.
model::Item gallery_row(std::uint64_t id, const std::string& url, const fs::path& folder,
                        std::optional<std::uint64_t> limit) {
  model::Item row = model::Item::make(id, *jvr_engine::url::Url::parse(url), folder,
                                      model::Category::Tag::General);
  row.gallery = model::GallerySpec{limit};
  row.status = model::Status::Stopped;
  return row;
}

// Error counts as an end too: a failed job then stops the wait at once, and the status check after
// it prints the row, instead of the wait running out.
bool ended(const Json& d) {
  return d["status"] == "Complete" || d["status"] == "Error";
}

// The log first exists when the script has run, so a missing one reads as empty and a failure
// message can be built at any time.
std::string argv_of(const fs::path& log) {
  return fs::exists(log) ? jvr_test::read_file(log) : "";
}

// A gallery-dl first on PATH that writes its arguments, one a line, and runs the computer's.
constexpr std::string_view kRecorder = R"sh(#!/bin/sh
for a in "$@"; do printf '%s\n' "$a"; done >> "$(dirname "$0")/argv.log"
echo "--" >> "$(dirname "$0")/argv.log"
exec /usr/bin/gallery-dl "$@"
)sh";

TEST(GalleryJobs, TheComputersGalleryDlSavesTheImageAndFindsItAgain) {
  jvr_test::TempDir bin;
  jvr_test::write_file(bin / "gallery-dl", std::string(kRecorder));
  // Without the execute bit the script could not be run as a command, and the lookup on PATH would
  // pass it over.
  fs::permissions(bin / "gallery-dl", fs::perms::owner_all);
  VideoProgram program;
  jvr_test::HttpServer server;
  server.on("/img/a.png", [](const jvr_test::HttpRequest& request) {
    jvr_test::FileResource file;
    // The body opens with the PNG signature and goes on with filler, so the first bytes agree with
    // the content type.
    file.body = std::string("\x89PNG\r\n\x1a\n") + std::string(500, 'p');
    file.content_type = "image/png";
    return jvr_test::file_response(file, request);
  });
  const fs::path folder = program.out / "gallery";
  // The list has to be on disk before the program starts, as that is how the row gets into it.
  write_list(program.data, {gallery_row(1, server.url("/img/a.png"), folder, 1)});
  program.start(bin.path());

  EXPECT_EQ(cli(program.data, {"start", "1"}).status, 0);
  auto done = program.listed(1, ended);
  ASSERT_TRUE(done);
  ASSERT_EQ((*done)["status"], "Complete") << done->dump();
  // The listed status doesn't tell whether the log line has reached the saved list, so this waits
  // for a save that holds both.
  auto list = program.saved([](const model::Item& r) {
    return r.status == model::Status::Complete && logged(r, "gallery-dl saved");
  });
  ASSERT_TRUE(list);
  EXPECT_TRUE(logged(list->items[0], "Started with gallery-dl system"));
  EXPECT_TRUE(logged(list->items[0], "gallery-dl saved 1 files (0 already there)"));
  EXPECT_EQ(list->items[0].dest, folder);
  // The pointer to the files is checked before the lines below look into it, and its size before
  // front() is called.
  ASSERT_TRUE(list->items[0].written_files);
  ASSERT_EQ(list->items[0].written_files->size(), 1u);
  EXPECT_EQ(list->items[0].written_files->front().parent_path(), folder);
  EXPECT_TRUE(fs::is_regular_file(list->items[0].written_files->front()));

  EXPECT_EQ(cli(program.data, {"start", "1"}).status, 0);
  // The row is still Complete from the first run, so the status alone could be met by the old
  // save. Only the line with 0 saved and 1 already there proves that the second run is over.
  list = program.saved([](const model::Item& r) {
    return r.status == model::Status::Complete &&
           logged(r, "gallery-dl saved 0 files (1 already there)");
  });
  ASSERT_TRUE(list) << argv_of(bin / "argv.log");

  // The recorder writes one argument a line, so a search with a newline on both sides matches
  // whole arguments only. "--" followed by the address shows that the address comes after the end
  // of the options.
  const std::string argv = argv_of(bin / "argv.log");
  EXPECT_NE(argv.find("\n--range\n1-1\n"), std::string::npos) << argv;
  EXPECT_NE(argv.find("\n-o\nuser-agent=" + jvr_tools::gallery::default_agent() + "\n"),
            std::string::npos)
      << argv;
  EXPECT_NE(argv.find("\n--ignore-config\n"), std::string::npos) << argv;
  EXPECT_NE(argv.find("\n--\n" + server.url("/img/a.png") + "\n"), std::string::npos) << argv;
  EXPECT_EQ(argv.find("--no-input"), std::string::npos) << argv;
  EXPECT_EQ(argv.find("--print"), std::string::npos) << "no listing run for the system's copy";
}

// A gallery-dl 1.32.0 that lists one file inside the folder and three that are not to be
// fetched, then finds what is on disk.
constexpr std::string_view kLister = R"sh(#!/bin/sh
dir=""; prev=""; listing=""
for a in "$@"; do
  [ "$prev" = "--directory" ] && dir="$a"
  [ "$a" = "--print" ] && listing=yes
  prev="$a"
done
base=$(cat "$(dirname "$0")/base")
if [ -n "$listing" ]; then
  printf 'JVRG %s/img/in.png\t%s/in.png\n' "$base" "$dir"
  printf 'JVRG %s/img/escape.png\t%s/../escape.png\n' "$base" "$dir"
  printf 'JVRG %s/img/link.png\t%s/linked/l.png\n' "$base" "$dir"
  printf 'JVRG file:///etc/hostname\t%s/host.png\n' "$dir"
  exit 0
fi
for f in "$dir"/*.png; do [ -f "$f" ] && echo "# $f"; done
exit 0
)sh";

TEST(GalleryJobs, TheEngineFetchesOnlyTheListedFilesInsideTheFolder) {
  VideoProgram program;
  jvr_test::HttpServer server;
  server.on_prefix("/img/", [](const jvr_test::HttpRequest& request) {
    jvr_test::FileResource file;
    file.body = "image " + request.path();
    file.content_type = "image/png";
    return jvr_test::file_response(file, request);
  });
  // This lays out an installed copy by hand: a folder named by the version, and current.json next
  // to it naming that version and its executable. All of it must be there before the program
  // starts.
  const fs::path own = program.data / "tools" / "gallery-dl" / "1.32.0";
  fs::create_directories(own);
  jvr_test::write_file(own / "gallery-dl", std::string(kLister));
  fs::permissions(own / "gallery-dl", fs::perms::owner_all);
  // The script reads this file from its own folder, since the server's address is known only while
  // the test runs.
  jvr_test::write_file(own / "base", server.url(""));
  jvr_test::write_file(program.data / "tools" / "gallery-dl" / "current.json",
                       Json{{"version", "1.32.0"}, {"exe", (own / "gallery-dl").string()}}.dump());
  const fs::path folder = program.out / "gallery";
  const fs::path outside = program.tmp / "outside";
  fs::create_directories(folder);
  fs::create_directories(outside);
  // The link sits inside the folder but leads out of it, so linked/l.png looks like an inside path
  // while its bytes would land in the outside folder.
  fs::create_directory_symlink(outside, folder / "linked");
  write_list(program.data, {gallery_row(1, server.url("/page"), folder, std::nullopt)});
  program.start();

  EXPECT_EQ(cli(program.data, {"start", "1"}).status, 0);
  const auto done = program.listed(1, ended);
  ASSERT_TRUE(done);
  ASSERT_EQ((*done)["status"], "Complete") << done->dump();
  const auto list = program.saved([](const model::Item& r) {
    return r.status == model::Status::Complete && logged(r, "saved");
  });
  ASSERT_TRUE(list);
  EXPECT_TRUE(logged(list->items[0], "Started with gallery-dl 1.32.0"));
  // The script prints four files. The one with "..", the one behind the link and the file: address
  // are dropped, which leaves 1.
  EXPECT_TRUE(logged(list->items[0], "gallery-dl listed 1 files (0 already there)"));
  // The script's plain run names in.png again, as it is on disk by then, yet the file counts once,
  // as the engine's own.
  EXPECT_TRUE(logged(list->items[0], "JVR saved 1 files, gallery-dl 0 (0 already there)"));
  EXPECT_EQ(jvr_test::read_file(folder / "in.png"), "image /img/in.png");

  // The server's record shows that the dropped addresses were not even asked for, which the files
  // on disk could not tell.
  std::vector<std::string> asked;
  for (const auto& request : server.requests()) {
    asked.push_back(request.path());
    EXPECT_NE(request.headers.get("User-Agent").value_or("").find("SkerryDownloadManager/1.0.10"),
              std::string::npos);
  }
  EXPECT_EQ(asked, std::vector<std::string>{"/img/in.png"});
  EXPECT_FALSE(fs::exists(program.out / "escape.png"));
  EXPECT_TRUE(fs::is_empty(outside));
  std::vector<fs::path> inside;
  for (const auto& entry : fs::directory_iterator(folder))
    inside.push_back(entry.path().filename());
  // A directory iterator gives its entries in no set order, so they are sorted first. The link
  // made above is expected among them.
  std::ranges::sort(inside);
  EXPECT_EQ(inside, (std::vector<fs::path>{"in.png", "linked"}));
}

TEST(GalleryJobs, WithoutAnyGalleryDlTheRowEndsInError) {
  VideoProgram program;
  jvr_test::TempDir empty;
  write_list(program.data,
             {gallery_row(1, "https://example.com/album/1", program.out / "g", std::nullopt)});
  // The empty folder takes the place of the search path, so a gallery-dl installed on the computer
  // is not found.
  program.start(std::nullopt, empty.path().string());
  EXPECT_EQ(cli(program.data, {"start", "1"}).status, 0);
  const auto list =
      program.saved([](const model::Item& r) { return r.status == model::Status::Error; });
  // Both the list and the row's error must be there before the next line dereferences them.
  ASSERT_TRUE(list && list->items[0].error);
  EXPECT_EQ(*list->items[0].error,
            "gallery-dl is not installed (Add URL with a gallery's address installs it)");
}

}  // namespace
