// The browser's quality-menu look-ups in process, with the channel's request records: the HLS
// reader racing a recording yt-dlp stand-in, sharing, the limits and the tokens.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "app_fixture.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_test/http_server.hpp"
#include "jvr_test/temp_dir.hpp"
#include "skerrydownloadmanager/videolookup/lookups.hpp"

namespace skerrydownloadmanager::videolookup {
namespace {

namespace fs = std::filesystem;
namespace api = jvr_ipc::api;
using namespace std::chrono_literals;

// Two heights with sound, made by ffmpeg into `dir`.
void make_hls(const fs::path& dir) {
  // The same generated picture is split in two, 640x360 and a copy scaled to 320x180, and each is
  // paired with the one sine tone. In the output names %v is the variant number, so the playlists
  // and segments land in v0 and v1 beside master.m3u8. The path stands between single quotes, so
  // it must hold none itself.
  const std::string command =
      "cd '" + dir.string() +
      "' && ffmpeg -loglevel error -y -f lavfi -i testsrc=size=640x360:rate=10:duration=2"
      " -f lavfi -i sine=frequency=440:duration=2"
      " -filter_complex '[0:v]split=2[a][b];[b]scale=320:180[b2]'"
      " -map '[a]' -map '[b2]' -map 1:a -map 1:a -c:v libx264 -preset ultrafast -c:a aac"
      " -b:v:0 800k -b:v:1 300k -b:a 64k -f hls -hls_time 1 -hls_playlist_type vod"
      " -master_pl_name master.m3u8 -var_stream_map 'v:0,a:0 v:1,a:1'"
      " -hls_segment_filename 'v%v/s%d.ts' 'v%v/index.m3u8'";
  // A fatal assertion leaves just this function, so the calling test still runs on after ffmpeg
  // fails; look at this failure first.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The handler keeps its own copy of the path, but the folder itself must last as long as requests
// may come.
void serve_folder(jvr_test::HttpServer& server, const fs::path& dir) {
  server.on_prefix("/hls/", [dir](const jvr_test::HttpRequest& request) {
    // The prefix is five characters long, so "/hls/v0/index.m3u8" becomes v0/index.m3u8 under the
    // folder.
    const auto path = dir / request.path().substr(5);
    // A folder's name or a missing file gets a 404 instead of reaching the read.
    if (!fs::is_regular_file(path)) return jvr_test::HttpResponse::text(404, "");
    jvr_test::HttpResponse answer;
    answer.body = jvr_test::read_file(path);
    // make_hls writes nothing but playlists and transport-stream segments, so one test of the
    // extension settles the type.
    answer.headers.set("Content-Type", path.extension() == ".m3u8" ? "application/vnd.apple.mpegurl"
                                                                   : "video/mp2t");
    return answer;
  });
}

// A yt-dlp stand-in that records each run, waits until the test lets it go, then prints `out`.
struct Recording {
  // Members are built in the order they are declared, and the program's path is made from this
  // folder, so it has to stay first.
  jvr_test::TempDir dir;
  fs::path program = dir / "yt-dlp";

  // The output is pasted between single quotes in the script, so it may hold double quotes, as the
  // JSON here does, but no single quote.
  explicit Recording(const std::string& out = R"({"title":"from yt-dlp"})") {
    // A call with --help ends at once, unlogged and without waiting. Any other run first adds a
    // line to the log and then looks for the .go file every 50 ms, so a held run is already
    // counted. Both files are named after $0, which puts them beside the script when it is run by
    // its full path.
    jvr_test::write_file(
        program,
        "#!/bin/sh\ncase \" $* \" in *\" --help \"*) exit 0 ;; esac\necho run >> \"$0.log\"\n"
        "while [ ! -e \"$0.go\" ]; do sleep 0.05; done\n"
        "printf '%s' '" +
            out + "'\n");
    // The script is run as a program by its path, so it needs the execute bit.
    fs::permissions(program, fs::perms::owner_all);
  }
  // One log line stands for one run. Before the first run there is no log, which counts as zero.
  std::size_t runs() const {
    const std::string log =
        fs::exists(dir / "yt-dlp.log") ? jvr_test::read_file(dir / "yt-dlp.log") : "";
    return static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n'));
  }
  // The file's presence is the signal and its content is never read. It stays in place, so runs
  // started later do not wait either.
  void let_go() const { jvr_test::write_file(dir / "yt-dlp.go", ""); }
};

jvr_ipc::Command lookup_of(const std::string& address, std::optional<std::string> title = {}) {
  jvr_ipc::Command request;
  request.video_lookup = jvr_ipc::VideoLookup{address, std::move(title), std::nullopt};
  request.referer = "https://site.test/page";
  return request;
}

// An empty optional gives false, so a test may dereference the token after asserting this.
bool hex_token(const std::optional<std::string>& token) {
  return token && token->size() == 64 &&
         token->find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The first answer that is not "pending", within a generous time.
api::VideoLookupAnswer settled(const std::function<api::VideoLookupAnswer()>& ask) {
  // When the time runs out the last answer is returned, still "pending", so the caller's check of
  // the state fails instead of the test hanging.
  const auto deadline = Clock::now() + 90s;
  auto answer = ask();
  while (answer.state == "pending" && Clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
    answer = ask();
  }
  return answer;
}

api::VideoLookupAnswer settled(Lookups& lookups, const std::string& token) {
  return settled([&] { return lookups.poll(token, Clock::now()); });
}

bool all_ended(const Lookups& lookups) {
  const auto deadline = Clock::now() + 90s;
  while (lookups.running() > 0 && Clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  return lookups.running() == 0;
}

TEST(BrowserLookups, TheHlsReaderAnswersFirstAndAnAskAgainSharesIt) {
  jvr_test::TempDir media;
  make_hls(media.path());
  jvr_test::HttpServer server;
  serve_folder(server, media.path());
  // This stays held until let_go, so a menu that is ready before then can only have come from the
  // HLS reader.
  const Recording yt;
  const Tools tools{yt.program, true, std::make_shared<jvr_engine::rt::Runtime>(2, 2)};
  Lookups lookups;
  // The spaces round the title are there on purpose: the menu has to show it trimmed.
  const auto request = lookup_of(server.url("/hls/master.m3u8"), "  My clip  ");

  const auto first = lookups.start(request, Clock::now(), tools);
  EXPECT_EQ(first.state, "pending");
  ASSERT_TRUE(hex_token(first.token));
  const auto menu = settled(lookups, *first.token);
  ASSERT_EQ(menu.state, "ready") << menu.message.value_or("");
  EXPECT_EQ(menu.token, first.token);
  EXPECT_FALSE(menu.choices.empty());
  EXPECT_LE(menu.choices.size(), kMaxChoices);
  // The reader names the video after the playlist's file, which the page's own title replaces.
  EXPECT_EQ(menu.title, "My clip");

  // The finished look-up answers at once, without a pending stage, but under a token of its own,
  // so each request can be polled separately.
  const auto again = lookups.start(request, Clock::now(), tools);
  EXPECT_EQ(again.state, "ready");
  ASSERT_TRUE(hex_token(again.token));
  EXPECT_NE(again.token, first.token);
  EXPECT_EQ(again.choices, menu.choices);
  // The found slot is held by shared pointer, so equality here means the very same slot and not
  // just equal contents.
  EXPECT_EQ(lookups.searches.at(*again.token).found, lookups.searches.at(*first.token).found);
  EXPECT_EQ(lookups.searches.at(*again.token).info, lookups.searches.at(*first.token).info);
  EXPECT_EQ(lookups.poll(std::string(64, '0'), Clock::now()).state, "gone");

  // yt-dlp's later answer fills the shared information slot and leaves the menu alone.
  yt.let_go();
  ASSERT_TRUE(all_ended(lookups));
  // One yt-dlp run for both requests, held back until the menu was out.
  EXPECT_EQ(yt.runs(), 1U);
  EXPECT_EQ(lookups.searches.at(*again.token).info.info()->state,
            jvr_tools::video::Info::State::Ready);
  // The whole answer is compared, so a title or choice altered by the late yt-dlp result would
  // show up.
  EXPECT_EQ(lookups.poll(*first.token, Clock::now()), menu);
}

TEST(BrowserLookups, AThirdPageWhileTwoRunIsBusyAndFailuresAreSentences) {
  jvr_test::HttpServer server;
  const Recording yt("");
  const Tools tools{yt.program, false, std::make_shared<jvr_engine::rt::Runtime>(2, 2)};
  Lookups lookups;
  const auto one = lookups.start(lookup_of(server.url("/one")), Clock::now(), tools);
  const auto two = lookups.start(lookup_of(server.url("/two")), Clock::now(), tools);
  EXPECT_EQ(one.state, "pending");
  EXPECT_EQ(two.state, "pending");
  EXPECT_EQ(lookups.start(lookup_of(server.url("/three")), Clock::now(), tools).state, "busy");
  // Sharing a running look-up is no new look-up.
  EXPECT_EQ(lookups.start(lookup_of(server.url("/one")), Clock::now(), tools).state, "pending");

  // One signal frees both runs, since they wait for the same file.
  yt.let_go();
  const auto failed = settled(lookups, *one.token);
  EXPECT_EQ(failed.state, "failed");
  EXPECT_EQ(failed.reason, "error");
  EXPECT_EQ(failed.message, "yt-dlp failed: it gave no video information");
  ASSERT_TRUE(all_ended(lookups));
  // A failed look-up is never shared.
  const auto retried = lookups.start(lookup_of(server.url("/one")), Clock::now(), tools);
  EXPECT_EQ(retried.state, "pending");
  ASSERT_TRUE(all_ended(lookups));
}

TEST(BrowserLookups, SearchesExpireAndTheOldestMakesRoom) {
  Lookups lookups;
  // The times below are all counted from this one instant, so the test needs no sleeping and does
  // not depend on its own speed.
  const auto start = Clock::now();
  auto found = std::make_shared<FoundSlot>();
  // An empty list is still a result, which poll reports as "list", so that state tells a kept
  // search from a "gone" one.
  found->found = Found{Found::List{}};
  for (int i = 0; i < 25; ++i) {
    // Room is made before the insertion, so the count ends at the limit and not one above it. Of
    // t0 to t24 the five oldest go, which leaves t5 to t24, twenty searches.
    lookups.make_room();
    lookups.searches.emplace("t" + std::to_string(i), Search{{},
                                                             "https://a.test/",
                                                             {},
                                                             start + std::chrono::seconds(i),
                                                             found,
                                                             jvr_tools::video::InfoSlot(start)});
  }
  EXPECT_EQ(lookups.searches.size(), kMaxSearches);
  EXPECT_EQ(lookups.poll("t4", start + 30s).state, "gone");
  EXPECT_EQ(lookups.poll("t5", start + 30s).state, "list");
  // Polling does not renew a search: t5 was asked for at 5 s and has just been polled at 30 s, yet
  // its time still runs from 5 s. One second short of kKeep it answers, and at exactly kKeep it is
  // gone.
  EXPECT_EQ(lookups.poll("t5", start + 5s + kKeep - 1s).state, "list");
  EXPECT_EQ(lookups.poll("t5", start + 5s + kKeep).state, "gone");
  // This time lies 6 s before t6 was asked for, and a search from the future counts as fresh. The
  // poll before it came one second short of t6's own end, so t6 was still there.
  EXPECT_EQ(lookups.poll("t6", start).state, "list");
}

TEST(BrowserLookups, TheContextKeepsOnlyWhatTheKeyCompares) {
  jvr_ipc::Command command = lookup_of("https://geo.dailymotion.com/player/x.html?video=x8abc");
  command.cookies = "a=b";
  command.is_private = true;
  // The address is set so that the check below can show the context drops it, while the cookies
  // and the private flag stay.
  command.url = "https://elsewhere.test/";
  const auto context = context_of(*command.video_lookup, command);
  // The embedded player's address is rewritten to the video's own page, built from its video
  // parameter.
  EXPECT_EQ(context.video_page, "https://www.dailymotion.com/video/x8abc");
  EXPECT_EQ(context.url, std::nullopt);
  EXPECT_EQ(context.cookies, "a=b");
  EXPECT_TRUE(context.is_private);
  // A store made of spaces counts as none, and otherwise the spaces round it are cut off.
  EXPECT_EQ(store(std::string("  ")), std::nullopt);
  EXPECT_EQ(store(std::string(" s1 ")), "s1");
  // The context is the same in all four keys, so the two unequal pairs differ by the flag alone
  // and by the store alone.
  const Key a = Key::of(context, "s1", true);
  EXPECT_TRUE(Key::eq(a, Key::of(context, "s1", true)));
  EXPECT_FALSE(Key::eq(a, Key::of(context, "s1", false)));
  EXPECT_FALSE(Key::eq(a, Key::of(context, std::nullopt, true)));
}

using app::AppTest;

// The controller's road: the channel's look-up and poll records through App::answer.
TEST_F(AppTest, TheQualityMenuLooksPagesUpForTheBrowser) {
  jvr_test::TempDir media;
  make_hls(media.path());
  jvr_test::HttpServer server;
  serve_folder(server, media.path());
  const Recording yt;
  // The user's own choice of program, which nothing updates behind the test's back.
  fs::create_directories(app::data_folder() / "tools");
  jvr_test::write_file(
      app::data_folder() / "tools" / "programs.json",
      "{\"yt-dlp\": {\"version\": \"system\", \"exe\": \"" + yt.program.string() + "\"}}");
  auto app = make({}, std::make_shared<jvr_engine::rt::Runtime>(2, 2));
  const auto ask = [&](const jvr_ipc::Command& command) {
    auto answer = api::read<api::VideoLookupAnswer>(app->answer(command));
    EXPECT_TRUE(answer.has_value());
    // A failed expectation does not stop the test, so an unreadable answer becomes a default one
    // instead of an empty optional being dereferenced.
    return answer.value_or(api::VideoLookupAnswer{});
  };

  const auto first = ask(lookup_of(server.url("/hls/master.m3u8")));
  EXPECT_EQ(first.state, "pending");
  ASSERT_TRUE(hex_token(first.token));
  jvr_ipc::Command poll;
  poll.video_poll = *first.token;
  const auto answer = settled([&] { return ask(poll); });
  EXPECT_EQ(answer.state, "ready");
  EXPECT_FALSE(answer.choices.empty());

  EXPECT_EQ(ask(lookup_of("ftp://a.test/v.mp4")).state, "use-window");
  // A Drive file is the browser's to download as the file.
  EXPECT_EQ(
      ask(lookup_of("https://drive.google.com/file/d/1AbCdEfGhIjKlMnOpQrStUvWxYz012/view")).state,
      "use-window");
  // The stream's own address names no file; the referer is what ties it to the Drive page.
  auto stream = lookup_of("https://rr3.sn-abc.googlevideo.com/videoplayback?id=1");
  stream.referer = "https://drive.google.com/file/d/1AbCdEfGhIjKlMnOpQrStUvWxYz012/view";
  EXPECT_EQ(ask(stream).state, "use-window");
  jvr_ipc::Command unknown;
  // The token has the right length and alphabet but was never handed out.
  unknown.video_poll = std::string(64, 'f');
  EXPECT_EQ(ask(unknown).state, "gone");
  app->frames.headless = true;
  // This same address had a ready menu above, so the refusal shows that headless is decided ahead
  // of sharing a finished look-up.
  EXPECT_EQ(ask(lookup_of(server.url("/hls/master.m3u8"))).state, "use-window");
  yt.let_go();
  ASSERT_TRUE(all_ended(app->windows.video_lookups));
  // The requests answered with "use-window" started no yt-dlp run, so the first look-up's is the
  // one counted.
  EXPECT_EQ(yt.runs(), 1U);
}

TEST_F(AppTest, APickBecomesAVideoRowOnceAndOnlyForItsOwnLookup) {
  jvr_test::TempDir media;
  make_hls(media.path());
  jvr_test::HttpServer server;
  serve_folder(server, media.path());
  const Recording yt;
  fs::create_directories(app::data_folder() / "tools");
  jvr_test::write_file(
      app::data_folder() / "tools" / "programs.json",
      "{\"yt-dlp\": {\"version\": \"system\", \"exe\": \"" + yt.program.string() + "\"}}");
  store::Loaded loaded;
  // With this setting a pick adds the row without starting it, so no download runs during the
  // test.
  loaded.settings.only_add_to_queue = true;
  auto app = make(std::move(loaded), std::make_shared<jvr_engine::rt::Runtime>(2, 2));
  const auto ask = [&](const jvr_ipc::Command& command) {
    auto answer = api::read<api::VideoLookupAnswer>(app->answer(command));
    EXPECT_TRUE(answer.has_value());
    return answer.value_or(api::VideoLookupAnswer{});
  };
  // A finished look-up's token, for a fresh look-up of the page.
  const auto ready_token = [&](bool is_private) {
    auto lookup = lookup_of(server.url("/hls/master.m3u8"));
    lookup.is_private = is_private;
    const auto first = ask(lookup);
    jvr_ipc::Command poll;
    poll.video_poll = first.token.value_or("");
    EXPECT_EQ(settled([&] { return ask(poll); }).state, "ready");
    return first.token.value_or("");
  };
  const auto pick = [&](const std::string& token, std::uint64_t choice, bool is_private = false) {
    jvr_ipc::Command request;
    request.video_pick = jvr_ipc::VideoPick{token, choice, std::nullopt};
    request.is_private = is_private;
    return ask(request).state;
  };

  const std::string token = ready_token(false);
  // Choices count from zero, so 64 would be the 65th line. This refusal and the next do not use
  // the token up, since the third pick with it succeeds.
  EXPECT_EQ(pick(token, 64), "use-window") << "past the menu's 64 lines";
  EXPECT_EQ(pick(token, 0, true), "use-window") << "a private window's pick of a public look-up";
  EXPECT_EQ(pick(token, 0), "queued");
  ASSERT_EQ(app->list.items.size(), 1U);
  const model::Item& row = app->list.items.front();
  EXPECT_TRUE(row.video);
  EXPECT_FALSE(row.live) << "only added to the queue";
  EXPECT_EQ(app->list.queues.front().items, std::vector<std::uint64_t>{row.id});
  EXPECT_EQ(row.category, model::Category{model::Category::Tag::Video});
  EXPECT_EQ(pick(token, 0), "use-window") << "a token serves one pick";

  // The same line again, with the existing download opened in its place.
  app->list.settings.duplicate_action = 3;
  // The first token is spent, so a new look-up is needed to reach the duplicate check at all.
  EXPECT_EQ(pick(ready_token(false), 0), "sent");
  EXPECT_EQ(app->list.items.size(), 1U);
  // Or the question put to the user, the video waiting for the answer.
  app->list.settings.duplicate_action = 0;
  // "sent" also covers a question still open: no second row exists until the user has answered it.
  EXPECT_EQ(pick(ready_token(false), 0), "sent");
  EXPECT_TRUE(app->list.duplicate_shown);
  EXPECT_EQ(app->list.items.size(), 1U);
  yt.let_go();
  ASSERT_TRUE(all_ended(app->windows.video_lookups));
}

TEST(DriveBehindPlayer, TheFileItselfOrThePageThatPlayedIt) {
  const std::string file = "https://drive.google.com/file/d/1AbCdEfGhIjKlMnOpQrStUvWxYz012/view";
  struct Case {
    const char* what;
    std::optional<std::string> page;
    std::optional<std::string> referer;
    // The Drive address expected back, or nothing when neither the page nor the referer leads to a
    // Drive file.
    std::optional<std::string> found;
  } cases[] = {
      {"a Drive file's page", file, std::nullopt, file},
      {"a stream of Google's servers played on it", "https://r4.sn-x.googlevideo.com/videoplayback",
       file, file},
      {"the user-content domain too", "https://lh3.GoogleUserContent.com/v", file, file},
      {"a look-alike domain is not Google's", "https://evilgooglevideo.com/v", file, std::nullopt},
      {"a stream whose page is not a Drive file", "https://r4.sn-x.googlevideo.com/videoplayback",
       "https://www.youtube.com/watch?v=1", std::nullopt},
      {"a Drive folder is not a file",
       "https://drive.google.com/drive/folders/1AbCdEfGhIjKlMnOpQrStUvWxYz012", std::nullopt,
       std::nullopt},
      {"no page", std::nullopt, file, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    jvr_ipc::Command command;
    command.video_page = c.page;
    command.referer = c.referer;
    // A Drive page counts by itself, while the referer counts only beside a stream on Google's
    // servers. Those hosts match in any letter case but need a dot before the domain, so
    // evilgooglevideo.com fails although it ends in googlevideo.com. A referer without a page
    // gives nothing.
    EXPECT_EQ(app::drive_file_behind_player(command), c.found);
  }
}

}  // namespace
}  // namespace skerrydownloadmanager::videolookup
