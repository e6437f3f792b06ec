/*
 * Checks answer, the step that decides what happens to a parsed message: send a command to the GUI
 * program, or reply from the host alone. The tests write messages as JSON, read them with
 * read_message and pass them on with capture rules, a browser name and the host of a Recorder. The
 * reply is then compared with what the Recorder collected, so a message handled in the host must
 * leave delivered empty. Rules given as {} are the default ones.
 */
#include "skerrydownloadmanager_nmhost/dispatch.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skerrydownloadmanager_nmhost {
namespace {

using jvr_browser::capture::CaptureRules;

// A host that records what would go to the GUI program and what would be logged.
struct Recorder {
  std::vector<jvr_ipc::Command> delivered;
  std::vector<std::string> logged;

  // The functions write into this Recorder, so it must stay in place for as long as the Host is
  // used.
  Host host() {
    Host h;
    // Each delivery succeeds, so a reply other than done() comes from answer's own decision and
    // not from a failed send.
    h.deliver = [this](const jvr_ipc::Command& c) {
      delivered.push_back(c);
      return done();
    };
    h.ask = [](const jvr_ipc::Command&) -> std::expected<std::string, jvr_ipc::SendError> {
      return std::string(R"j({"state":"pending","token":"t"})j");
    };
    // The clock stands still and ask says pending each time. A poll through this host would never
    // see its time run out, so the tests here send none.
    h.now = [] { return std::chrono::steady_clock::time_point{}; };
    h.sleep = [](std::chrono::milliseconds) {};
    h.log = [this](std::string_view t) { logged.emplace_back(t); };
    h.allow_foreground = [] {};
    return h;
  }
};

// A message that can't be read fails the test but gives an empty Message, so the lines after it
// still run. The text after << is built only on failure, so error() isn't called on a good result.
Message parsed(const std::string& text) {
  auto m = read_message(text);
  EXPECT_TRUE(m) << text << ": " << m.error();
  return m ? *m : Message{};
}

TEST(Dispatch, RequestsForTheProgramCarryOnlyTheirField) {
  struct Case {
    std::string message;
    jvr_ipc::Command command;
  };
  // Builds the expected command from an empty one with a single field set. Whole commands are
  // compared, so an extra field from the message would fail the test.
  auto with = [](auto set) {
    jvr_ipc::Command c;
    set(c);
    return c;
  };
  // Several messages hold two requests, which shows the order: hideSite before showSite unless it
  // is blank, excludeSite before includeSite, and includeSite before url. An ftp address can't be
  // shown, so that message falls through to open, a command with no field. Page names match by
  // case: "General" is unknown and leads to "options:panels".
  const Case cases[] = {
      {R"j({"hideSite":"  ","showSite":" a.example "})j",
       with([](auto& c) { c.panel_show_site = "a.example"; })},
      {R"j({"hideSite":"h.example","showSite":"a.example"})j",
       with([](auto& c) { c.panel_hide_site = "h.example"; })},
      {R"j({"showDownload":" https://e.example/f "})j",
       with([](auto& c) { c.show_download = "https://e.example/f"; })},
      {R"j({"showDownload":"ftp://e.example/f","open":true})j", jvr_ipc::Command{}},
      {R"j({"openOptions":true,"page":"General"})j",
       with([](auto& c) { c.show = "options:panels"; })},
      {R"j({"openOptions":true,"page":"general"})j",
       with([](auto& c) { c.show = "options:general"; })},
      {R"j({"excludeSite":" x.example ","includeSite":"y.example"})j",
       with([](auto& c) { c.exclude_site = "x.example"; })},
      {R"j({"includeSite":"y.example","url":"https://e.example/f.zip"})j",
       with([](auto& c) { c.include_site = "y.example"; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Recorder rec;
    EXPECT_EQ(answer(parsed(c.message), {}, "", rec.host()), done());
    ASSERT_EQ(rec.delivered.size(), 1u);
    EXPECT_EQ(rec.delivered[0], c.command);
  }
}

TEST(Dispatch, AnswersThatNeverReachTheProgram) {
  CaptureRules rules;
  // Matters to the panel question alone: that site gets a bare "ok":false with no reason, another
  // site "ok":true.
  rules.video_panel_sites = "hidden.example";
  struct Case {
    std::string message;
    std::string reply;
  } cases[] = {
      {"{}", R"j({"ok":false,"error":"not an http(s) or ftp(s) URL","why":"refused"})j"},
      {R"j({"url":"https://e.example/page.html"})j",
       R"j({"ok":false,"error":"left to the browser by Options (FileType)","why":"options",)j"
       R"j("declined":"file-type"})j"},
      {R"j({"panel":true,"url":"https://hidden.example/v"})j", R"j({"ok":false})j"},
      {R"j({"panel":true,"url":"https://e.example/v","referrer":null})j", R"j({"ok":true})j"},
      {R"j({"declined":{"why":"site-access"}})j", R"j({"ok":true})j"},
      {R"j({"links":["mailto:a@b"]})j",
       R"j({"ok":false,"error":"no link JVR downloads","why":"refused"})j"},
      {R"j({"video":true,"url":"about:blank"})j",
       R"j({"ok":false,"error":"not an http(s) page","why":"refused"})j"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Recorder rec;
    // Compared as encoded text, so the order of the fields and the absence of unset ones are
    // checked too.
    EXPECT_EQ(encode(answer(parsed(c.message), rules, "", rec.host())), c.reply);
    EXPECT_TRUE(rec.delivered.empty());
  }
}

TEST(Dispatch, TheGreetingGetsTheSettingsAndNothingElse) {
  CaptureRules rules;
  rules.auto_types = "ZIP";
  rules.excluded_sites = "a.example";
  rules.browsers = {{"Mozilla Firefox", false}};
  rules.capture_min_kb = 7;
  rules.torrent_handler = false;
  Recorder rec;
  // The message also holds an address that could be downloaded, yet the greeting wins and nothing
  // is delivered.
  Message m = parsed(R"j({"hello":true,"url":"https://e.example/f.zip"})j");
  EXPECT_EQ(encode(answer(m, rules, "Google Chrome", rec.host())),
            R"j({"ok":true,"version":"1.0.10","types":"ZIP","capture":true,)j"
            R"j("excludedSites":"a.example","excludedAddresses":[],"opened":true,"minKb":7,)j"
            R"j("torrents":false,"videoLookup":true})j");
  EXPECT_TRUE(rec.delivered.empty());
  // The same rules turn capture off for Firefox only, as the browser name passed in is matched
  // with the list.
  Reply off = answer(m, rules, "Mozilla Firefox", rec.host());
  EXPECT_EQ(off.capture, false);
  EXPECT_EQ(off.capture_off, "browser");
  // Chrome is not switched off in the list, so "settings" here comes from the unreadable flag
  // alone.
  rules.unreadable = true;
  EXPECT_EQ(answer(m, rules, "Google Chrome", rec.host()).capture_off, "settings");
}

TEST(Dispatch, DownloadsLeftToTheBrowserAreLogged) {
  // Known reasons are written out as a sentence; an unknown one is logged as it came, cut to 32
  // characters, so 40 letters become 32. A private window hides both site and name. Line breaks
  // and tabs turn into spaces, which keeps an entry on one line. For a plain address the name is
  // the last segment without its query, and the host is in small letters.
  struct Case {
    std::string message;
    std::string browser;
    std::string line;
  } cases[] = {
      {R"j({"declined":{"why":"site-access"}})j", "",
       "browser integration: a browser keeps a download: the browser doesn't let the extension "
       "read this site (its site access is limited)"},
      {R"j({"declined":{"why":"file-type","site":"s.example","name":"f.txt"}})j", "Opera",
       "browser integration: Opera keeps f.txt from s.example: its type isn't in Options > File "
       "types"},
      {R"j({"declined":{"why":")j" + std::string(40, 'w') + R"j(","site":"s.example"}})j", "",
       "browser integration: a browser keeps a download from s.example: " + std::string(32, 'w')},
      {R"j({"private":true,"declined":{"why":"x","site":"s.example","name":"f"}})j", "",
       "browser integration: a browser keeps a download from a private window: x"},
      {R"j({"declined":{"why":"x\ny","name":"a\tb"}})j", "",
       "browser integration: a browser keeps "
       "a b: x y"},
      {R"j({"url":"https://S.example/x/page.html?q=1"})j", "",
       "browser integration: a browser keeps page.html from s.example: its type isn't in Options "
       "> File types"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Recorder rec;
    answer(parsed(c.message), {}, c.browser, rec.host());
    // Comparing the whole list also proves that one line is logged and not more.
    EXPECT_EQ(rec.logged, std::vector<std::string>{c.line});
  }
}

// Without readable settings the host can't know what the user wants captured, so it declines a
// file type that the default rules would take.
TEST(Dispatch, UnreadableSettingsLeaveDownloadsToTheBrowser) {
  CaptureRules rules;
  rules.unreadable = true;
  Recorder rec;
  Reply r = answer(parsed(R"j({"url":"https://e.example/f.zip"})j"), rules, "", rec.host());
  EXPECT_EQ(r.why, "options");
  EXPECT_EQ(r.declined, "settings");
  EXPECT_TRUE(rec.delivered.empty());
  // The same address with the explicit flag gets past the unreadable settings.
  r = answer(parsed(R"j({"url":"https://e.example/f.zip","explicit":true})j"), rules, "",
             rec.host());
  EXPECT_EQ(r, done()) << "a download the user asked for still goes";
}

// The counterpart to the refusals above: the default rules take a .zip, and the private flag
// travels with the command.
TEST(Dispatch, AnAcceptedDownloadIsDelivered) {
  Recorder rec;
  Message m = parsed(R"j({"url":"https://e.example/f.zip","filename":"f.zip","private":true})j");
  EXPECT_EQ(answer(m, {}, "", rec.host()), done());
  ASSERT_EQ(rec.delivered.size(), 1u);
  EXPECT_EQ(rec.delivered[0].url, "https://e.example/f.zip");
  EXPECT_EQ(rec.delivered[0].name, "f.zip");
  EXPECT_TRUE(rec.delivered[0].is_private);
}

}  // namespace
}  // namespace skerrydownloadmanager_nmhost
