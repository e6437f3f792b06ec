#include "skerrydownloadmanager_nmhost/video.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skerrydownloadmanager_nmhost {
namespace {

using jvr_browser::capture::CaptureRules;
using jvr_ipc::SendError;
using jvr_ipc::api::VideoLookupAnswer;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A host whose GUI program answers every ask with the same line, on a fake clock.
struct FakeHost {
  std::expected<std::string, SendError> line;
  std::vector<jvr_ipc::Command> asked;
  std::vector<std::string> logged;
  Clock::time_point now{};
  int foreground = 0;

  Host host() {
    Host h;
    h.ask = [this](const jvr_ipc::Command& c) {
      asked.push_back(c);
      return line;
    };
    h.deliver = [](const jvr_ipc::Command&) { return done(); };
    h.now = [this] { return now; };
    h.sleep = [this](std::chrono::milliseconds d) { now += d; };
    h.log = [this](std::string_view t) { logged.emplace_back(t); };
    h.allow_foreground = [this] { ++foreground; };
    return h;
  }
};

Message lookup_of(std::string page) {
  Message m;
  m.video_lookup = LookupAsk{std::move(page)};
  return m;
}

std::string state_of(const Reply& r) {
  return r.lookup ? r.lookup->state : "(no lookup)";
}

TEST(MenuAsk, LookUpFirstThenPollThenPick) {
  Message m;
  EXPECT_EQ(menu_ask(m), std::nullopt);
  m.video_pick = PickAsk{"t"};
  EXPECT_EQ(menu_ask(m), MenuAsk::Pick);
  m.video_lookup = LookupAsk{"https://e.example/"};
  EXPECT_EQ(menu_ask(m), MenuAsk::Lookup);
}

TEST(QualityMenu, ImmediateStatesNeverReachTheProgram) {
  CaptureRules rules;
  rules.video_panel_sites = "hidden.example";
  Message poll;
  poll.video_poll = PollAsk{std::string(129, 't')};
  Message pick;
  pick.video_pick = PickAsk{"   "};
  struct Case {
    const char* name;
    Message message;
    MenuAsk ask;
    const char* state;
  } cases[] = {
      {"upper-case scheme", lookup_of("HTTPS://e.example/v"), MenuAsk::Lookup, "use-window"},
      {"space before", lookup_of(" https://e.example/v"), MenuAsk::Lookup, "use-window"},
      {"hidden site", lookup_of("https://www.hidden.example/v"), MenuAsk::Lookup, "off"},
      {"long poll token", poll, MenuAsk::Poll, "gone"},
      {"blank pick token", pick, MenuAsk::Pick, "use-window"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost fake{std::string("ignored")};
    Reply r = quality_menu(c.message, c.ask, rules, "", fake.host());
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(state_of(r), c.state);
    EXPECT_TRUE(fake.asked.empty());
    EXPECT_TRUE(fake.logged.empty());
  }
}

TEST(QualityMenu, LookupCommandUsesTheMediaAddressWhenThereIsOne) {
  Message m = lookup_of("https://page.example/watch");
  m.video_lookup->src = "https://media.example/v.mp4";
  m.video_lookup->title = "  " + std::string(500, 'T') + " ";
  m.video_lookup->store_id = " ";
  m.fetched_with = FetchedWith{std::nullopt, "https://page.example"};
  m.cookies = "";
  m.user_agent = "UA";
  auto c = std::get<jvr_ipc::Command>(menu_command(m, MenuAsk::Lookup, {}, ""));
  EXPECT_EQ(c.video_lookup->address, "https://media.example/v.mp4");
  EXPECT_EQ(c.video_lookup->title, std::string(300, 'T'));
  EXPECT_FALSE(c.video_lookup->store_id);
  EXPECT_EQ(c.referer, "https://page.example/watch") << "the page stands in for the referer";
  EXPECT_EQ(c.origin, "https://page.example");
  EXPECT_FALSE(c.cookies);
  EXPECT_EQ(c.user_agent, "UA");
  EXPECT_TRUE(c.startup);

  m.video_lookup->src = "blob:https://page.example/1";
  m.video_lookup->referrer = "https://from.example/";
  c = std::get<jvr_ipc::Command>(menu_command(m, MenuAsk::Lookup, {}, ""));
  EXPECT_EQ(c.video_lookup->address, "https://page.example/watch");
  EXPECT_EQ(c.referer, "https://from.example/");
  EXPECT_FALSE(c.origin);
}

TEST(MenuAnswer, TheHostsOwnStatesWhereTheProgramGaveNone) {
  const std::expected<std::string, SendError> down =
      std::unexpected(SendError{SendError::Kind::NotRunning, "Connection refused"});
  struct Case {
    std::expected<std::string, SendError> outcome;
    MenuAsk ask;
    VideoLookupAnswer answer;
  } cases[] = {
      {down, MenuAsk::Poll, VideoLookupAnswer::of("gone")},
      {down, MenuAsk::Lookup, VideoLookupAnswer::of("use-window")},
      {down, MenuAsk::Pick, VideoLookupAnswer::of("use-window")},
      {"timeout", MenuAsk::Lookup, VideoLookupAnswer::of("busy")},
      {"timeout", MenuAsk::Poll, VideoLookupAnswer::pending("tok")},
      {"timeout", MenuAsk::Pick, VideoLookupAnswer::of("sent")},
      {"denied", MenuAsk::Poll, VideoLookupAnswer::of("gone")},
      {R"j({"state":""})j", MenuAsk::Lookup, VideoLookupAnswer::of("use-window")},
      {R"j({"state":"ready","token":"t","extra":1})j", MenuAsk::Lookup,
       [] {
         auto a = VideoLookupAnswer::of("ready");
         a.token = "t";
         return a;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outcome ? *c.outcome : c.outcome.error().text);
    EXPECT_EQ(menu_answer(c.ask, c.outcome, "tok"), c.answer);
  }
}

TEST(QualityMenu, APollRepeatsWhilePendingForAtMostOneAndAHalfSeconds) {
  Message m;
  m.video_poll = PollAsk{"  tok  "};
  FakeHost fake{std::string(R"j({"state":"pending","token":"tok"})j")};
  Reply r = quality_menu(m, MenuAsk::Poll, {}, "", fake.host());
  EXPECT_EQ(state_of(r), "pending");
  EXPECT_LE(fake.asked.size(), 15u);
  EXPECT_GE(fake.asked.size(), 14u);
  EXPECT_LE(fake.now - Clock::time_point{}, 1500ms);
  EXPECT_EQ(fake.asked.at(0).video_poll, "tok");

  FakeHost timeout{std::string("timeout")};
  r = quality_menu(m, MenuAsk::Poll, {}, "", timeout.host());
  EXPECT_EQ(r.lookup, VideoLookupAnswer::pending("tok")) << "the trimmed token";
}

TEST(QualityMenu, PicksComeToTheFrontAndLookUpsAreLogged) {
  Message pick;
  pick.video_pick = PickAsk{"tok", 3, "store"};
  FakeHost fake{std::string(R"j({"state":"started"})j")};
  Reply r = quality_menu(pick, MenuAsk::Pick, {}, "", fake.host());
  EXPECT_EQ(state_of(r), "started");
  EXPECT_EQ(fake.foreground, 1);
  EXPECT_EQ(fake.asked.at(0).video_pick, (jvr_ipc::VideoPick{"tok", 3, "store"}));
  EXPECT_TRUE(fake.logged.empty());

  Message look = lookup_of("https://Www.Page.example/v");
  FakeHost ready{std::string(R"j({"state":"ready"})j")};
  quality_menu(look, MenuAsk::Lookup, {}, "Google Chrome", ready.host());
  EXPECT_EQ(ready.logged, std::vector<std::string>{"browser integration: Google Chrome looked up "
                                                   "the qualities of a video on www.page.example: "
                                                   "ready"});
  look.is_private = true;
  quality_menu(look, MenuAsk::Lookup, {}, "", ready.host());
  EXPECT_EQ(ready.logged.back(),
            "browser integration: a browser looked up the qualities of a video in a private "
            "window: ready");
}

TEST(VideoCommand, PageChecksAndTheMediaAddress) {
  CaptureRules rules;
  rules.video_panel = false;
  Message m;
  m.video = true;
  m.url = "ftp://e.example/";
  EXPECT_EQ(video_command(m, rules, "").error(), (Refusal{"refused", "not an http(s) page"}));
  m.url = "https://e.example/watch";
  EXPECT_EQ(video_command(m, rules, "").error(),
            (Refusal{"options", "the video button is off here"}));
  m.is_explicit = true;
  m.src = "https://media.example/v.mp4";
  m.direct = true;
  m.mime = "video/mp4";
  m.title = " ";
  auto c = video_command(m, rules, "");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->video_page, "https://media.example/v.mp4");
  EXPECT_TRUE(c->video_direct);
  EXPECT_EQ(c->mime, "video/mp4");
  EXPECT_EQ(c->referer, "https://e.example/watch");
  EXPECT_FALSE(c->video_title);
  EXPECT_FALSE(c->startup);
  m.direct = false;
  EXPECT_FALSE(video_command(m, rules, "")->mime);
}

}  // namespace
}  // namespace skerrydownloadmanager_nmhost
