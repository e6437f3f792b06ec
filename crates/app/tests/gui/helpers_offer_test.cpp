// Getting the video helpers in the real program under Xvfb: the first run's offer and the video
// window's Install buttons, against a release service of the test's own (nginx over https on
// 127.0.0.1, checksum lists signed by gpg), with neither yt-dlp nor ffmpeg on PATH.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "program_fixture.hpp"
#include "support/archives.hpp"
#include "support/release_server.hpp"

namespace {

using namespace program_test;
using jvr_tools::testing::ReleaseServer;

const std::string kOffer = "Get ready for video downloads";
using program_test::kVideo;
// The stub yt-dlp script prints this text, the release's tag_name carries it, and the ready line
// of the offer must show it, so all three are built from this one constant.
constexpr const char* kYtdlpVersion = "2025.10.22";
// Appears in no published file as such: it joins the 7.1 of the build's file name to the day in
// published_at, so 2025-01-15 gives 7.1.20250115. Change either of those in publish() and this
// must follow.
constexpr const char* kFfmpegVersion = "7.1.20250115";

// yt-dlp's folder build under a signed checksum list, and one ffmpeg build with its list.
void publish(const ReleaseServer& server) {
  // Archives are built here because the checksum lists need real files to hash; the server is then
  // given their contents, not their paths.
  jvr_test::TempDir work;
  jvr_tools::testing::make_zip(
      work / "yt-dlp_linux.zip",
      {{"yt-dlp_linux", "exec", std::string("#!/bin/sh\necho ") + kYtdlpVersion + "\n"},
       {"_internal/", "dir"},
       {"_internal/base_library.zip", "file", "library"}});
  // One string is both served and signed below. Signing a list computed or formatted separately
  // could leave a signature that doesn't match the served bytes.
  const std::string sums = jvr_tools::testing::sums_of(work.path(), {"yt-dlp_linux.zip"});
  const std::string at = std::string("/dl/yt-dlp/") + kYtdlpVersion + "/";
  server.put(at + "yt-dlp_linux.zip", jvr_test::read_file(work / "yt-dlp_linux.zip"));
  server.put(at + "SHA2-256SUMS", sums);
  server.put(at + "SHA2-256SUMS.sig", server.sign(sums));
  // Builds one entry of a release's asset list, with a download URL that leads back to this
  // server, so the program fetches the files from the test and not from the network.
  const auto asset = [&](const std::string& folder, const std::string& file) {
    return R"({"name": ")" + file + R"(", "browser_download_url": ")" + server.url(folder + file) +
           R"("})";
  };
  server.put("/repos/yt-dlp/yt-dlp/releases/latest",
             std::string(R"({"tag_name": ")") + kYtdlpVersion + R"(", "assets": [)" +
                 asset(at, "SHA2-256SUMS") + ", " + asset(at, "SHA2-256SUMS.sig") + ", " +
                 asset(at, "yt-dlp_linux.zip") + "]}");

  const std::string build = "ffmpeg-n7.1-latest-linux64-lgpl-7.1.tar.xz";
  const std::string top = "ffmpeg-n7.1-latest-linux64-lgpl-7.1/";
  jvr_tools::testing::make_tar_xz(
      work / build,
      {{top, "dir"}, {top + "bin/ffmpeg", "exec", "#!/bin/sh\necho ffmpeg version n7.1\n"}});
  // The day in this folder name only forms the download path; the version's day matches
  // published_at below.
  const std::string builds = "/dl/ffmpeg/autobuild-2025-01-15/";
  server.put(builds + build, jvr_test::read_file(work / build));
  server.put(builds + "checksums.sha256", jvr_tools::testing::sums_of(work.path(), {build}));
  // This answer is an array holding one release, while the yt-dlp address above answers with a
  // single object.
  server.put("/repos/BtbN/FFmpeg-Builds/releases",
             R"([{"published_at": "2025-01-15T12:55:41Z", "assets": [)" + asset(builds, build) +
                 ", " + asset(builds, "checksums.sha256") + "]}]");
}

// Each test gets its own server, filled before the program starts, since the program may ask for
// releases as soon as a button is pressed.
class HelpersOfferTest : public ProgramTest {
 protected:
  void SetUp() override {
    // A skip or a failed assertion here keeps the test body from running, but TearDown still runs,
    // with server_ possibly null; resetting a null pointer does nothing.
    if (!jvr_test::Nginx::installed()) GTEST_SKIP() << "nginx is not installed";
    server_ = std::make_unique<ReleaseServer>();
    ASSERT_TRUE(server_->up());
    publish(*server_);
  }
  void TearDown() override {
    // The program goes before the server, so it never runs on with its release service gone.
    program_.reset();
    server_.reset();
  }
  fs::path bin() const { return home_ / "bin"; }
  // The program with only `bin` on PATH; off-screen windows shown where the session sees them.
  void start_bare(Json settings) {
    // Does nothing when the folder is already there, so a test may put its own helpers into it
    // before calling this.
    fs::create_directories(bin());
    write_list(std::move(settings));
    auto with = env();
    // Replaces the whole PATH instead of adding to it; otherwise helpers installed on the machine
    // would be found and nothing would be missing.
    with["PATH"] = bin().string();
    with["JVR_OFFSCREEN_AT"] = "20,20";
    program_ = session_->start(JVR_APP_PROGRAM, {}, with);
    ASSERT_TRUE(log_has("first frame drawn, ")) << log();
  }
  bool saved_asked() const {
    return jvr_test::until([&] {
      // Parsing without exceptions turns an absent or half-written file into a value that is no
      // object, which counts as not saved yet and is tried again.
      const Json list = Json::parse(read_or_empty(data() / "downloads.json"), nullptr, false);
      return list.is_object() && list["settings"].value("helpers_asked", false);
    });
  }
  // Clicks the button until the window shows the effect.
  bool press_until(const std::string& title, const std::string& window, const std::string& label,
                   const std::function<bool(const Json&)>& effect) {
    // Gives up at once when no enabled button with this label can be clicked. Otherwise each of
    // the five clicks gets up to 60 seconds, as the effect may be the end of a whole install.
    for (int i = 0; i < 5; ++i) {
      if (!click_node(title, window, [&](const Json& n) {
            return n["role"] == "button" && n["label"] == label && n["enabled"] == true;
          }))
        return false;
      if (session_->wait_dump(
              [&](const Json& d) {
                const Json* w = GuiSession::window(d, title);
                return w && effect(*w);
              },
              60s))
        return true;
    }
    return false;
  }
  static bool label_starts(const Json& w, const std::string& start) {
    return GuiSession::node(w, [&](const Json& n) {
             return n["label"].is_string() && n["label"].get<std::string>().starts_with(start);
           }) != nullptr;
  }

  std::unique_ptr<ReleaseServer> server_;
};

TEST_F(HelpersOfferTest, TheFirstRunOffersTheMissingHelpersAndFetchesBoth) {
  start_bare({{"show_progress", false}, {"helpers_asked", false}});
  const std::string window = focused_window(kOffer);
  ASSERT_FALSE(window.empty()) << log();
  const Geometry g = geometry(window);
  EXPECT_EQ(g.width, 520);
  // Accepts heights from 382 to 462, both included.
  EXPECT_TRUE(g.height >= 382 && g.height <= 382 + 32 + 48) << g.height;
  // Checked before any button is pressed: the flag is saved by the offer having been made, not by
  // the answer to it.
  EXPECT_TRUE(saved_asked()) << read_or_empty(data() / "downloads.json");

  const std::string ready =
      std::string("Ready: yt-dlp ") + kYtdlpVersion + ", ffmpeg " + kFfmpegVersion;
  ASSERT_TRUE(press_until(kOffer, window, "Yes, download them (recommended)",
                          [&](const Json& w) { return labelled(w, ready); }))
      << read_or_empty(session_->dump_path()) << log();
  const Json* close = nullptr;
  const auto shown = dump_of(kOffer, [&](const Json& w) {
    // Set afresh for each dump and read only inside this predicate, as it points into that dump.
    close = GuiSession::node(w, [](const Json& n) { return n["label"] == "Close"; });
    return close && labelled(w,
                             "All set: on a page with a video, use Tasks \u2192 Download "
                             "video from a page.");
  });
  ASSERT_TRUE(shown) << read_or_empty(session_->dump_path());
  EXPECT_TRUE(fs::exists(data() / "tools" / "yt-dlp" / "current.json"));
  EXPECT_TRUE(fs::exists(data() / "tools" / "ffmpeg" / kFfmpegVersion / "ffmpeg"));
  ASSERT_FALSE(focused_window(kOffer).empty());
  key("Return");
  EXPECT_TRUE(window_gone(kOffer)) << read_or_empty(session_->dump_path());
}

TEST_F(HelpersOfferTest, WithBothHelpersThereNoOfferOpensByItselfAndTheFlagIsSavedAnyway) {
  fs::create_directories(bin());
  // The temporary stream closes at the end of this statement, so the script is fully written
  // before its mode is changed.
  std::ofstream(bin() / "yt-dlp") << "#!/bin/sh\necho 2025.01.15\n";
  ::chmod((bin() / "yt-dlp").c_str(), 0755);
  // The link makes ffmpeg reachable although /usr/bin itself is not on PATH.
  fs::create_symlink("/usr/bin/ffmpeg", bin() / "ffmpeg");
  start_bare({{"show_progress", false}, {"helpers_asked", false}});
  // Also serves as the wait for the start-up decision; looking for the offer earlier could pass
  // merely because it had not opened yet.
  EXPECT_TRUE(saved_asked()) << read_or_empty(data() / "downloads.json");
  // A window opened after the decision: the offer, had it been made, would show beside it.
  second_start_with({"/show", "video-page"});
  const auto shown =
      session_->wait_dump([](const Json& d) { return GuiSession::window(d, kVideo) != nullptr; });
  ASSERT_TRUE(shown) << log();
  EXPECT_EQ(GuiSession::window(*shown, kOffer), nullptr) << shown->dump();
  // Asked for by name, the offer opens all the same.
  second_start_with({"/show", "helpers"});
  EXPECT_TRUE(dump_of(kOffer, [](const Json& w) {
    return labelled(w, "Yes, download them (recommended)");
  })) << read_or_empty(session_->dump_path());
}

TEST_F(HelpersOfferTest, TheVideoWindowInstallsYtDlpThenFfmpegAndTellsAFailedInstall) {
  start_bare({{"show_progress", false}});
  second_start_with({"/show", "video-page"});
  const std::string window = focused_window(kVideo);
  ASSERT_FALSE(window.empty()) << log();
  ASSERT_TRUE(dump_of(kVideo, [](const Json& w) {
    return label_starts(w, "Video lookups use yt-dlp");
  })) << read_or_empty(session_->dump_path());
  ASSERT_TRUE(press_until(kVideo, window, "Install yt-dlp",
                          [](const Json& w) {
                            // Both must hold in one dump: the yt-dlp step is over and the window
                            // has moved on to ffmpeg.
                            return labelled(w, "Install ffmpeg") &&
                                   label_starts(w, "The best qualities, MP3");
                          }))
      << read_or_empty(session_->dump_path()) << log();
  EXPECT_TRUE(fs::exists(data() / "tools" / "yt-dlp" / "current.json"));
  // Without its release list the install fails with its sentence, and the offer stays.
  const fs::path releases = server_->file("/repos/BtbN/FFmpeg-Builds/releases");
  // Kept before the removal, so the very same list can be put back for the second try.
  const std::string listed = jvr_test::read_file(releases);
  fs::remove(releases);
  ASSERT_TRUE(press_until(kVideo, window, "Install ffmpeg",
                          [](const Json& w) {
                            // The button must be back beside the error, since the next press needs
                            // it.
                            return label_starts(w, "ffmpeg could not be installed: ") &&
                                   labelled(w, "Install ffmpeg");
                          }))
      << read_or_empty(session_->dump_path()) << log();
  server_->put("/repos/BtbN/FFmpeg-Builds/releases", listed);
  ASSERT_TRUE(press_until(kVideo, window, "Install ffmpeg",
                          [](const Json& w) {
                            // These are all absences, which show that no install is offered or
                            // running; the file check below shows that ffmpeg really arrived.
                            return !labelled(w, "Install ffmpeg") &&
                                   !labelled(w, "Install yt-dlp") &&
                                   !label_starts(w, "Downloading and verifying");
                          }))
      << read_or_empty(session_->dump_path()) << log();
  EXPECT_TRUE(fs::exists(data() / "tools" / "ffmpeg" / kFfmpegVersion / "ffmpeg"));
}

}  // namespace
