// The program's own update on the tool side: the install kind, the release file names, the
// verified download from the feed's server (nginx over https on 127.0.0.1), and the file work
// of putting a release over a program folder.

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "jvr_engine/rt/runtime.hpp"
#include "jvr_platform/makers_site.hpp"
#include "jvr_test/nginx.hpp"
#include "jvr_test/temp_dir.hpp"
#include "jvr_tools/update.hpp"
#include "kiln_text/hex.hpp"
#include "support/archives.hpp"
#include "support/release_server.hpp"

namespace jvr_tools::update {
namespace {

namespace fs = std::filesystem;
using jvr_tools::testing::Member;
using jvr_tools::testing::ReleaseServer;
using Kind = Install::Kind;

// Every file below the folder with its bytes, and every folder, as one comparable map.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    // Folders are entered too, so an empty folder left behind makes two snapshots differ.
    files[name] = entry.is_directory() ? "<dir>" : jvr_test::read_file(entry.path());
  }
  return files;
}

// Each case fills in just the inputs it is about and leaves the rest at their defaults, which
// alone give Kind::Source. What the running system tells goes before the kind the build was
// packaged as, and a test's kind goes before the package name.
TEST(InstallKind, FoundFromWhatTheSystemTells) {
  jvr_test::TempDir dir;
  // The file has to exist, because an APPIMAGE that names no file does not count.
  jvr_test::write_file(dir / "Skerry.AppImage", "image");
  // Nothing is created at this path; what matters is that it lies below the appdir of the cases.
  const fs::path inside = "/tmp/.mount_Skerry/usr/bin/skerrydownloadmanager";
  struct Case {
    const char* what;
    FindInputs inputs;
    Kind kind;
  };
  // A program started from some other AppImage can inherit its APPIMAGE and APPDIR. That case has
  // the program in /usr/bin, outside the appdir, so the variables are passed over and the built
  // kind, TarGz, stands. Of the package names, just the program's own means Deb; another one means
  // that a package manager looks after the files.
  const Case cases[] = {
      {"nothing tells: the packaging's kind", {.built = Kind::TarGz}, Kind::TarGz},
      {"a build from source", {}, Kind::Source},
      {"a test's kind first", {.test_kind = "deb", .package = "other"}, Kind::Deb},
      {"an unknown test word is no kind", {.test_kind = "floppy"}, Kind::Source},
      {"the AppImage runs this program",
       {.program = inside,
        .appimage = (dir / "Skerry.AppImage").string(),
        .appdir = "/tmp/.mount_Skerry"},
       Kind::AppImage},
      {"APPIMAGE of another program",
       {.program = "/usr/bin/skerrydownloadmanager",
        .appimage = (dir / "Skerry.AppImage").string(),
        .appdir = "/tmp/.mount_Skerry",
        .built = Kind::TarGz},
       Kind::TarGz},
      {"APPIMAGE names no file",
       {.program = inside,
        .appimage = (dir / "gone.AppImage").string(),
        .appdir = "/tmp/.mount_Skerry"},
       Kind::Source},
      {"dpkg names this program's package", {.package = "skerrydownloadmanager"}, Kind::Deb},
      {"dpkg names another package", {.package = "skerry-snapshots"}, Kind::PackageManager},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(find_from(c.inputs), c.kind);
  }
}

TEST(InstallKind, ThisTestProgramIsNoPackagesAndNoAppImage) {
  // A test binary is built here: it is neither packaged nor an AppImage.
  if (std::getenv("APPIMAGE") != nullptr) GTEST_SKIP() << "runs inside an AppImage";
  // The expected word comes from the build, and value() throws if it names no kind, which fails
  // the test.
  EXPECT_EQ(Install::find().kind, kind_named(JVR_TEST_BUILT_KIND).value());
}

TEST(ReleaseNames, EachKindAndArchitecture) {
  struct Case {
    Kind kind;
    int arch;
    std::vector<std::string> names;
  };
  // As the names show, architecture 0 is x86-64, 1 is arm64 and 2 is 32-bit x86. An empty list
  // means there is no release file for that pair, as for a Dmg on x86 or a build from source.
  // Where two names are listed their order counts: the plain one stands before the experimental
  // one.
  const Case cases[] = {
      {Kind::Setup, 0, {"SkerryDownloadManager-1.0.11-setup.exe"}},
      {Kind::Setup, 2, {"SkerryDownloadManager-1.0.11-setup-x86.exe"}},
      {Kind::Portable, 1, {"SkerryDownloadManager-1.0.11-portable-arm64.zip"}},
      {Kind::Portable, 2, {"SkerryDownloadManager-1.0.11-portable-x86.zip"}},
      {Kind::PlainZip, 2, {"SkerryDownloadManager-1.0.11-x86.zip"}},
      {Kind::Dmg,
       1,
       {"SkerryDownloadManager-1.0.11-macos-arm64.dmg",
        "SkerryDownloadManager-1.0.11-macos-arm64-experimental.dmg"}},
      {Kind::Dmg, 2, {}},
      {Kind::TarGz,
       0,
       {"SkerryDownloadManager-1.0.11-linux-x86_64.tar.gz",
        "SkerryDownloadManager-1.0.11-linux-x86_64-experimental.tar.gz"}},
      {Kind::TarGz, 1, {"SkerryDownloadManager-1.0.11-linux-arm64.tar.gz"}},
      {Kind::AppImage, 2, {}},
      {Kind::Deb, 1, {"SkerryDownloadManager-1.0.11-linux-arm64.deb"}},
      {Kind::Source, 0, {}},
      {Kind::PackageManager, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(Install::description(c.kind)) + " " + std::to_string(c.arch));
    EXPECT_EQ(Install::assets_on(c.kind, c.arch, "1.0.11"), c.names);
  }
}

TEST(FeedSource, TheEnvironmentNamesTheFeedOnlyInATestBuild) {
  // The makers' feed as the build was configured: none without a site.
  const std::string host = jvr_platform::makers_host().value_or("");
  const auto site = jvr_platform::makers_site();
  // Without a site both address and host stay empty, and the last check of this test relies on
  // that.
  const FeedSource makers = site ? FeedSource{*site + "/update.json", host} : FeedSource{};
  struct Case {
    const char* value;
    FeedSource test_build;
  };
  // An address that cannot be read is kept as it is and still marked as given, with the host
  // falling back to the makers' own.
  const Case cases[] = {
      {"https://127.0.0.1:9/f.json", {"https://127.0.0.1:9/f.json", "127.0.0.1", true}},
      {"not an address", {"not an address", host, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    jvr_test::ScopedEnv feed("JVR_UPDATE_FEED", c.value);
    const FeedSource got = feed_source();
    // A build without the test hooks must ignore the variable, so there the same cases expect the
    // makers' feed.
    const FeedSource want = test_hooks_built() ? c.test_build : makers;
    EXPECT_EQ(got.address, want.address);
    EXPECT_EQ(got.host, want.host);
    EXPECT_EQ(got.given, want.given);
  }
  jvr_test::ScopedEnv none("JVR_UPDATE_FEED", nullptr);
  EXPECT_EQ(feed_source().address, makers.address);
  EXPECT_EQ(feed_source().host, makers.host);
  EXPECT_EQ(feed_source().address.empty(), !site) << "a build without a site has no feed";
}

TEST(FeedSource, PlainHttpOnlyToTheLoopbackOfATestBuild) {
  struct Case {
    const char* scheme;
    const char* host;
    bool safe;
  };
  // Plain http needs both a loopback host and a test build. With ftp even the loopback does not
  // help.
  const Case cases[] = {
      {"https", "skerrydownloadmanager.example", true}, {"https", "127.0.0.1", true},
      {"http", "127.0.0.1", test_hooks_built()},        {"http", "localhost", test_hooks_built()},
      {"http", "skerrydownloadmanager.example", false}, {"ftp", "127.0.0.1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scheme) + "://" + c.host);
    EXPECT_EQ(safe_scheme(c.scheme, c.host), c.safe);
  }
}

// One release server is shared by the whole suite, while each test gets a download folder and a
// runtime of its own. Files put on the server and its request log therefore last from one test to
// the next, so tests use different file names and compare the log with its length at their start.
class FeedFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Without nginx or the test hooks the pointer stays null, and SetUp takes that as the sign to
    // skip each test.
    if (!jvr_test::Nginx::installed() || !test_hooks_built()) return;
    server_ = std::make_unique<ReleaseServer>();
  }
  // Resetting here stops nginx and drops the environment variables when the suite ends, not at the
  // end of the whole program.
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override {
    if (!server_) GTEST_SKIP() << "needs nginx and a build with JVR_TEST_HOOKS";
    ASSERT_TRUE(server_->up());
  }

  // Runs the asynchronous fetch to its end on the test's runtime. No test creates the updates
  // folder, so the fetch has to make it.
  std::expected<fs::path, Error> fetch(const std::string& address, const std::string& host,
                                       const std::string& name, const std::string& sha) {
    return runtime_.block_on(fetch_feed_file(net(jvr_engine::download::Proxy::None{}), address,
                                             host, name, sha, dir_ / "updates",
                                             std::make_shared<Progress>()));
  }

  static std::string sha_of(const std::string& bytes) {
    return kiln_text::hex_from_bytes(
        sha256_bytes({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}));
  }

  inline static std::unique_ptr<ReleaseServer> server_;
  jvr_test::TempDir dir_;
  jvr_engine::rt::Runtime runtime_{2};
};

TEST_F(FeedFiles, AVerifiedFileTakesItsNameAndLeavesNothingElse) {
  server_->put("/rel/new.tar.gz", "new release bytes");
  // A digest copied from a feed may have blanks and a line end around it, and these must not make
  // it unequal.
  const std::string sha = "  " + sha_of("new release bytes") + "\n";
  const auto got = fetch(server_->url("/rel/new.tar.gz"), "127.0.0.1", "Skerry-1.0.11.tar.gz", sha);
  ASSERT_TRUE(got.has_value()) << got.error().text();
  // The file gets the name passed in, not the new.tar.gz at the end of the address.
  EXPECT_EQ(*got, dir_ / "updates" / "Skerry-1.0.11.tar.gz");
  EXPECT_EQ(jvr_test::read_file(*got), "new release bytes");
  // The one entry is the finished file, so no .download file remains beside it.
  EXPECT_EQ(snapshot(dir_ / "updates").size(), 1U);
}

// Each case breaks one requirement and leaves the others in order, so the detail text shows which
// check refused it. The request log is compared at the end to prove that the refusals came before
// any request.
TEST_F(FeedFiles, RefusedBeforeAnythingIsFetched) {
  server_->put("/rel/file.bin", "bytes");
  const std::string sha = sha_of("bytes");
  const std::string good = server_->url("/rel/file.bin");
  struct Case {
    const char* what;
    std::string address;
    std::string host;
    std::string name;
    std::string sha;
    std::string text;
  };
  // In the plain http case the address and the feed agree on the host, so the scheme alone is at
  // fault. Dropping the first character of a good digest leaves 63 hex digits. The two bad names
  // would lead out of the updates folder or name its parent, and come back as the detail.
  const Case cases[] = {
      {"another host", good, "updates.example", "f.bin", sha,
       good + " is not on the update feed's server"},
      {"no feed host", good, "", "f.bin", sha, good + " is not on the update feed's server"},
      {"ftp", "ftp://127.0.0.1/f.bin", "127.0.0.1", "f.bin", sha,
       "ftp://127.0.0.1/f.bin is not on the update feed's server"},
      {"plain http off the loopback", "http://updates.example/f.bin", "updates.example", "f.bin",
       sha, "http://updates.example/f.bin is not on the update feed's server"},
      {"63 hex digits", good, "127.0.0.1", "f.bin", sha.substr(1), "no SHA-256 for f.bin"},
      {"a name with a folder", good, "127.0.0.1", "../f.bin", sha, "../f.bin"},
      {"a bare dot-dot", good, "127.0.0.1", "..", sha, ".."},
  };
  const std::size_t asked = server_->log().size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto got = fetch(c.address, c.host, c.name, c.sha);
    ASSERT_FALSE(got.has_value());
    // This has to be an ASSERT, since the next line reads through the same pointer.
    ASSERT_NE(got.error().get_if<Error::BadRelease>(), nullptr) << got.error().text();
    EXPECT_EQ(got.error().get_if<Error::BadRelease>()->detail, c.text);
  }
  EXPECT_EQ(server_->log().size(), asked);
}

// The digest belongs to "bytes" while the server sends "other bytes". The mismatch can be known
// only after the download, so both the final name and the .download file must be gone afterwards.
TEST_F(FeedFiles, AFileThatDiffersFromItsDigestIsDropped) {
  server_->put("/rel/changed.bin", "other bytes");
  const auto got =
      fetch(server_->url("/rel/changed.bin"), "127.0.0.1", "changed.bin", sha_of("bytes"));
  ASSERT_FALSE(got.has_value());
  EXPECT_NE(got.error().get_if<Error::BadChecksum>(), nullptr) << got.error().text();
  EXPECT_FALSE(fs::exists(dir_ / "updates" / "changed.bin"));
  EXPECT_FALSE(fs::exists(dir_ / "updates" / "changed.bin.download"));
}

// A program folder as a release tarball replaces it.
class ProgramFolder : public ::testing::Test {
 protected:
  // Builds the installed state that each test starts from: a program, a library, a user's list in
  // data, and a README that the first release below does not contain.
  void SetUp() override {
    fs::create_directories(program_ / "lib");
    fs::create_directories(program_ / "data");
    jvr_test::write_file(program_ / "skerrydownloadmanager", "old program");
    jvr_test::write_file(program_ / "lib" / "libold.so", "old lib");
    jvr_test::write_file(program_ / "data" / "downloads.json", "the user's list");
    jvr_test::write_file(program_ / "README", "old readme");
  }

  // Takes the same steps as an update from a tarball: pack, unpack, find the single top folder,
  // and put its files over the program. The last argument names the folder that holds the user's
  // files and must be left alone.
  std::expected<void, Error> put_release(const std::vector<Member>& members) {
    const fs::path archive = dir_ / "release.tar.gz";
    jvr_tools::testing::make_tar_gz(archive, members);
    // A test may call this more than once, and files left from an earlier release would be
    // installed with the new one.
    fs::remove_all(dir_ / "unpacked");
    fs::create_directories(dir_ / "unpacked");
    if (auto unpacked = untar(archive, dir_ / "unpacked"); !unpacked) return unpacked;
    return replace_files(single_folder(dir_ / "unpacked"), program_, "data");
  }

  jvr_test::TempDir dir_;
  // Built from dir_, which therefore has to be declared before it.
  fs::path program_ = dir_ / "program";
};

// Covers in one release a file that is replaced, one that is new, one the release lacks and one in
// the user's data, together with a member whose path leads out of the unpack folder.
TEST_F(ProgramFolder, ATarballReplacesEveryFileAndKeepsTheOldOnesAside) {
  const auto put = put_release({{"Skerry-1.0.11/", "dir"},
                                {"Skerry-1.0.11/skerrydownloadmanager", "exec", "new program"},
                                {"Skerry-1.0.11/lib/", "dir"},
                                {"Skerry-1.0.11/lib/libold.so", "file", "new lib"},
                                {"Skerry-1.0.11/lib/libnew.so", "file", "added lib"},
                                {"Skerry-1.0.11/data/", "dir"},
                                {"Skerry-1.0.11/data/downloads.json", "file", "a list"},
                                {"../escape", "file", "outside"}});
  ASSERT_TRUE(put.has_value()) << put.error().text();
  // A replaced file leaves its former bytes under the same name with .old added, and libnew.so,
  // which replaced nothing, has no such twin. README stays although the release has none, and the
  // user's list keeps its bytes although the release brings its own.
  const std::map<std::string, std::string> expected = {
      {"skerrydownloadmanager", "new program"},
      {"skerrydownloadmanager.old", "old program"},
      {"lib", "<dir>"},
      {"lib/libold.so", "new lib"},
      {"lib/libold.so.old", "old lib"},
      {"lib/libnew.so", "added lib"},
      {"data", "<dir>"},
      {"data/downloads.json", "the user's list"},
      {"README", "old readme"},
  };
  EXPECT_EQ(snapshot(program_), expected);
  // From the unpacked folder, ../escape would land here.
  EXPECT_FALSE(fs::exists(dir_ / "escape"));
  // Without the execute permission the new program could not be started.
  EXPECT_NE(fs::status(program_ / "skerrydownloadmanager").permissions() & fs::perms::owner_exec,
            fs::perms::none);
}

// The release cannot write plugins/one.so but also carries README, a library and the program,
// which could be replaced. A replacement that stopped halfway would show in the snapshot as new
// bytes or as .old files.
TEST_F(ProgramFolder, AFailedReplacementPutsEveryFileBack) {
  struct Case {
    const char* what;
    std::function<void()> block;  // makes the release's third file unwritable
  };
  std::vector<Case> cases = {
      {"a file stands where the release has a folder",
       [&] { jvr_test::write_file(program_ / "plugins", "not a folder"); }},
  };
  // A read-only folder stops only a user without the right to override it.
  if (::geteuid() != 0) {
    cases.push_back({"a read-only folder", [&] {
                       fs::create_directories(program_ / "plugins");
                       jvr_test::write_file(program_ / "plugins" / "one.so", "old plugin");
                       // Without write permission nothing in the folder can be renamed or created,
                       // while read and execute still let snapshot list it.
                       fs::permissions(program_ / "plugins",
                                       fs::perms::owner_read | fs::perms::owner_exec);
                     }});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The earlier case leaves a file with this name, where the next one needs a folder.
    fs::remove_all(program_ / "plugins");
    c.block();
    // Taken after the obstacle is in place, so that it belongs to the state that must come back.
    const auto before = snapshot(program_);
    const auto put = put_release({{"a/", "dir"},
                                  {"a/README", "file", "new readme"},
                                  {"a/lib/", "dir"},
                                  {"a/lib/libold.so", "file", "new lib"},
                                  {"a/plugins/", "dir"},
                                  {"a/plugins/one.so", "file", "new plugin"},
                                  {"a/skerrydownloadmanager", "exec", "new program"}});
    ASSERT_FALSE(put.has_value());
    EXPECT_NE(put.error().get_if<Error::Io>(), nullptr) << put.error().text();
    // The message has to name the path that could not be written.
    EXPECT_NE(put.error().text().find("plugins"), std::string::npos) << put.error().text();
    EXPECT_EQ(snapshot(program_), before);
    // Gives the write permission back, as the folder's contents could not be deleted otherwise,
    // neither by the next round nor with the temporary folder.
    if (fs::is_directory(program_ / "plugins"))
      fs::permissions(program_ / "plugins", fs::perms::owner_all);
  }
}

// The clean-up goes by the .old ending and reaches into subfolders. It takes plugins.old with
// everything inside it, but not data/keep.old, because files in data belong to the user even when
// their names end the same way.
TEST_F(ProgramFolder, TheNextStartRemovesWhatAnUpdateSetAside) {
  fs::create_directories(program_ / "plugins.old" / "inner");
  jvr_test::write_file(program_ / "plugins.old" / "inner" / "x.so", "x");
  jvr_test::write_file(program_ / "skerrydownloadmanager.old", "old program");
  jvr_test::write_file(program_ / "lib" / "x.dll.old", "old lib");
  jvr_test::write_file(program_ / "data" / "keep.old", "the user's own");
  remove_old(program_);
  // The .old files and the plugins.old folder are gone, and everything else is as SetUp made it.
  const std::map<std::string, std::string> expected = {
      {"skerrydownloadmanager", "old program"},
      {"lib", "<dir>"},
      {"lib/libold.so", "old lib"},
      {"data", "<dir>"},
      {"data/downloads.json", "the user's list"},
      {"data/keep.old", "the user's own"},
      {"README", "old readme"},
  };
  EXPECT_EQ(snapshot(program_), expected);
}

TEST(Unpack, AZipAndAFolderOfOne) {
  jvr_test::TempDir dir;
  jvr_tools::testing::make_zip(dir / "r.zip", {{"top/", "dir"},
                                               {"top/app", "exec", "program"},
                                               {"top/sub/", "dir"},
                                               {"top/sub/file", "file", "content"}});
  // The target folder does not exist yet, so unzip has to create it.
  ASSERT_TRUE(unzip(dir / "r.zip", dir / "out").has_value());
  // An archive often wraps its files in one top folder, and that inner folder is then the one to
  // install from.
  EXPECT_EQ(single_folder(dir / "out"), dir / "out" / "top");
  EXPECT_EQ(jvr_test::read_file(dir / "out" / "top" / "sub" / "file"), "content");
  // Two entries, or one file: the folder itself.
  jvr_test::write_file(dir / "out" / "second", "x");
  EXPECT_EQ(single_folder(dir / "out"), dir / "out");
  // The only entry here is a file, so there is no folder to step into.
  EXPECT_EQ(single_folder(dir / "out" / "top" / "sub"), dir / "out" / "top" / "sub");
  jvr_test::write_file(dir / "bad.zip", "no archive");
  // A file that is no zip gives an error value rather than an exception.
  EXPECT_FALSE(unzip(dir / "bad.zip", dir / "out2").has_value());
}

// The bundle is the folder three levels above the program, and it counts only if its name ends in
// .app. The last path has Contents/MacOS but lies in a plain folder, so there is no bundle.
TEST(AppBundle, OnlyAProgramInsideContentsMacOS) {
  EXPECT_EQ(app_bundle("/Applications/Skerry.app/Contents/MacOS/skerry"),
            fs::path("/Applications/Skerry.app"));
  EXPECT_EQ(app_bundle("/opt/skerry/bin/skerry"), std::nullopt);
  EXPECT_EQ(app_bundle("/opt/Skerry/Contents/MacOS/skerry"), std::nullopt);
}

}  // namespace
}  // namespace jvr_tools::update
