// Click'n'Load in the real program under Xvfb: pages post with curl to its loopback receiver,
// the answers and the log tell what was taken, an allowed site brings the window forward, and
// a port held by another program is told in a message window.
#include <gtest/gtest.h>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include "jvr_platform/run_captured.hpp"
#include "jvr_test/ports.hpp"
#include "program_fixture.hpp"

namespace {

using program_test::Json;
using program_test::ProgramTest;

const std::string kUrls =
    "urls=https://dl.example/a.zip\r\nhttps://dl.example/a.zip\nhttp://192.168.1.20/x\n"
    "http://printer/x\nhttp://0x7f.1/\nhttp://[::ffff:10.0.0.1]/";
// 32 hex digits make the 16 bytes of an AES-128 key. The same digits serve as the initialization
// vector.
const std::string kKey = "31323334353637383930616263646566";

// Each test picks or holds a port, starts the program with its settings, posts as some site's page
// and then compares curl's answer, the log and the window dumps. port_ ties these together: url
// and post build their address from it, so it has to be set before the first post.
class Cnl : public ProgramTest {
 protected:
  // The program with its receiver on a port of this check's.
  void start_on(Json settings) {
    settings["show_progress"] = false;
    port_ = jvr_test::free_loopback_port();
    // The program gets the port through its environment, so the variable has to be there before
    // start. It is taken out again afterwards so that a later start in this process doesn't pick
    // it up.
    setenv("JVR_TEST_CNL_PORT", std::to_string(port_).c_str(), 1);
    start(std::move(settings));
    unsetenv("JVR_TEST_CNL_PORT");
  }
  // A program that can't be run, or that exits with anything but 0, fails the test but doesn't
  // stop it, and the empty string returned then fails the caller's comparison too. curl still
  // exits with 0 on an HTTP error status, so refusals come back as text.
  std::string run(const std::string& program, const std::vector<std::string>& args) {
    const auto done = jvr_platform::run_captured(program, args, std::chrono::seconds(60), 1 << 20);
    EXPECT_TRUE(done && done->exit_code == 0) << program << (done ? done->err : done.error());
    return done ? done->out : std::string();
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // The answer's text of a post with curl, from a page of the site.
  std::string post(const std::string& path, const std::vector<std::string>& fields,
                   const std::string& origin = "https://site.example") {
    // The Origin header is what names the posting site. With --data-urlencode curl sends a POST
    // and encodes what follows the first "=", so line breaks and signs such as "&" inside a field
    // reach the receiver unchanged.
    std::vector<std::string> args = {"-s", "-H", "Origin: " + origin};
    for (const auto& field : fields) {
      args.push_back("--data-urlencode");
      args.push_back(field);
    }
    args.push_back(url(path));
    return run("/usr/bin/curl", args);
  }
  std::uint16_t port_ = 0;
};

TEST_F(Cnl, PostsAreAnsweredAndOnlyOutsideLinksAreTaken) {
  start_on({{"cnl_on", true}});
  EXPECT_TRUE(log_has("Click'n'Load listening on 127.0.0.1:" + std::to_string(port_))) << log();
  // ss prints listening TCP sockets with numeric addresses and no heading, so each row read below
  // is a socket.
  const std::string listed = run("/usr/bin/ss", {"-Hltn", "sport = :" + std::to_string(port_)});
  // One listening socket, on the loopback address alone.
  std::istringstream rows(listed);
  std::vector<std::string> local;
  for (std::string row; std::getline(rows, row);) {
    std::istringstream fields(row);
    std::string state, received, sent, address;
    fields >> state >> received >> sent >> address;
    local.push_back(address);
  }
  // Comparing the whole list catches a second socket, for instance an IPv6 one, as well as a
  // wildcard address such as 0.0.0.0.
  EXPECT_EQ(local, std::vector<std::string>{"127.0.0.1:" + std::to_string(port_)}) << listed;

  EXPECT_EQ(post("/flash/add", {kUrls}), "success\r\n");
  EXPECT_TRUE(log_has("Click'n'Load: 4 link(s) to this computer or its network left out"));

  // The page's own encryption, done by openssl as the page's script does it.
  const std::string crypted =
      run("/bin/sh", {"-c",
                      "printf 'https://dl.example/b.zip\\0\\0\\0\\0\\0\\0\\0\\0' | openssl enc "
                      "-aes-128-cbc -nopad -K " +
                          kKey + " -iv " + kKey + " | base64 -w0"});
  // The page hands its key over as a script function that returns the hex digits. The encrypted
  // text is 24 characters and 8 zero bytes, together 32, because -nopad takes only whole blocks of
  // 16.
  const std::string jk = "jk=function f(){ return '" + kKey + "'; }";
  std::string many = "urls=";
  // Numbers 0 to 500 give 501 different addresses, so leaving out duplicates can't shorten the
  // list.
  for (int i = 0; i < 501; ++i)
    many += "https://dl.example/" + std::to_string(i) + "\n";
  // fields needs at least one entry, since the loop names a failing case by the first.
  struct Case {
    std::string path;
    std::vector<std::string> fields;
    std::string answer;
  };
  // One good post, then one without its key, one with a key of 31 digits and one with too many
  // links. Only the good one counts towards the site's limit below: kUrls, this one and the eight
  // that follow make ten. If a refused post counted, the eight would not all succeed.
  const std::vector<Case> cases = {
      {"/flash/addcrypted2", {"crypted=" + crypted, jk}, "success\r\n"},
      {"/flash/addcrypted2", {"crypted=" + crypted}, "failed: crypted and jk are needed\r\n"},
      {"/flash/addcrypted2",
       {"crypted=" + crypted, "jk=function f(){ return '" + kKey.substr(1) + "'; }"},
       "failed: the links can't be read\r\n"},
      {"/flash/add", {many}, "failed: too many links\r\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(post(c.path, c.fields), c.answer) << c.fields[0];
  // Ten posts of the site in this minute are taken, the eleventh is refused.
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(post("/flash/add", {"urls=https://dl.example/" + std::to_string(i)}), "success\r\n");
  EXPECT_EQ(post("/flash/add", {"urls=https://dl.example/late"}),
            "failed: too many, try again in a minute\r\n");

  // -i puts the status line and headers into the output, where the checks look for them.
  const std::string preflight = run("/usr/bin/curl", {"-si", "-X", "OPTIONS", url("/")});
  EXPECT_TRUE(preflight.starts_with("HTTP/1.1 204")) << preflight;
  for (const char* header :
       {"access-control-allow-origin: *", "access-control-allow-methods: GET, POST, OPTIONS",
        "access-control-allow-headers: content-type", "access-control-allow-private-network: true"})
    EXPECT_NE(preflight.find(header), std::string::npos) << header << "\n" << preflight;
  close();
}

TEST_F(Cnl, AnAllowedSiteBringsTheWindowForwardOnceAMinute) {
  start_on({{"cnl_on", true},
            {"cnl_sites", Json::array({Json::array({"site.example", true}),
                                       Json::array({"bad.example", false})})}});
  // Looks for a dump of the main window whose focus is as wanted. focused(false) therefore passes
  // on an unfocused window and isn't the negation of focused(true).
  const auto focused = [&](bool wanted) {
    return dump_of(program_test::kTitle, [&](const Json& w) { return w["focused"] == wanted; })
        .has_value();
  };
  // The window is put down first, so a focus seen after the post can't be left over from the
  // start.
  session_->tool("xdotool", {"windowminimize", "--sync", window_});
  ASSERT_TRUE(focused(false));
  EXPECT_EQ(post("/flash/add", {kUrls}), "success\r\n");
  EXPECT_TRUE(log_has("Click'n'Load: 1 link(s) to Link grabber")) << log();
  EXPECT_TRUE(focused(true)) << log();
  // The link grabber opens over it with the links.
  ASSERT_TRUE(dump_of("Link grabber", [](const Json&) { return true; })) << log();

  session_->tool("xdotool", {"windowminimize", "--sync", window_});
  ASSERT_TRUE(focused(false));
  EXPECT_EQ(post("/flash/add", {"urls=https://dl.example/second.zip"}), "success\r\n");
  // The second post's frame has run once its links are in; the window stays down.
  EXPECT_TRUE(jvr_test::until([&] {
    // The same line has to be in the log twice. With one such line find and rfind give the same
    // position, and with none both give npos, so the two differ only from the second line on.
    const std::string all = log();
    const std::string line = "Click'n'Load: 1 link(s) to Link grabber";
    return all.find(line) != all.rfind(line);
  })) << log();
  EXPECT_TRUE(focused(false));

  // kUrls holds a link that was taken from the allowed site, so this refusal comes from the site's
  // saved decision.
  EXPECT_EQ(post("/flash/add", {kUrls}, "https://bad.example"), "failed: not taken\r\n");
  close();
}

TEST_F(Cnl, AnUndecidedSiteIsAskedAndTheAnswerIsKept) {
  start_on({{"cnl_sites", Json::array({Json::array({"old.example", true})})}, {"cnl_on", true}});
  // Waits for the question about the site, presses the button and waits for the window to go. A
  // failed ASSERT leaves only this lambda, and the test goes on after it.
  const auto answer = [&](const std::string& site, int links, const std::string& button) {
    const std::string asked =
        site + " wants to send " + std::to_string(links) + " links to Link grabber.";
    // The site may stand in isolates, which the comparison leaves out.
    const auto plain = [](std::string text) {
      // Each mark is three bytes in UTF-8, hence the erase by mark.size().
      for (const std::string mark : {"\u2068", "\u2069"})
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark))
          text.erase(at, mark.size());
      return text;
    };
    ASSERT_TRUE(dump_of("Click'n'Load", [&](const Json& w) {
      return jvr_test::GuiSession::node(
          w, [&](const Json& n) { return n["label"].is_string() && plain(n["label"]) == asked; });
    })) << program_test::read_or_empty(session_->dump_path());
    session_->act({{"window", "Click'n'Load"}, {"label", button}, {"action", "click"}});
    ASSERT_TRUE(window_gone("Click'n'Load")) << log();
  };
  // The page is told success while the user is still being asked, so this answer says nothing
  // about the decision.
  EXPECT_EQ(post("/flash/add", {"urls=https://dl.example/a.zip\nhttps://dl.example/b.zip"}),
            "success\r\n");
  answer("site.example", 2, "Block");
  // The decision holds for the next post at once, and nothing reached the grabber.
  EXPECT_EQ(post("/flash/add", {"urls=https://dl.example/c.zip"}), "failed: not taken\r\n");
  // This has to be checked before a site is allowed, because the search covers the whole log.
  EXPECT_EQ(log().find("link(s) to Link grabber"), std::string::npos) << log();

  EXPECT_EQ(post("/flash/add", {"urls=https://dl.example/d.zip\nhttps://dl.example/e.zip"},
                 "https://other.example"),
            "success\r\n");
  answer("other.example", 2, "Allow");
  EXPECT_TRUE(log_has("Click'n'Load: 2 link(s) to Link grabber")) << log();
  EXPECT_TRUE(dump_of("Link grabber", [](const Json& w) {
    return labelled(w, "Source: Click'n'Load");
  })) << program_test::read_or_empty(session_->dump_path());
  close();
  const Json sites =
      Json::parse(program_test::read_or_empty(data() / "downloads.json"))["settings"]["cnl_sites"];
  // The pairs keep their order: the site from the settings first, then the two in the order they
  // were answered, with false for Block and true for Allow.
  EXPECT_EQ(sites, Json::parse(R"([["old.example",true],["site.example",false],)"
                               R"(["other.example",true]])"));
}

TEST_F(Cnl, APortHeldByAnotherProgramIsToldInAMessageWindow) {
  asio::io_context io;
  // Port 0 lets the system choose a free one. The acceptor lives to the end of the test, so the
  // port stays taken while the program runs.
  asio::ip::tcp::acceptor held(io, {asio::ip::address_v4::loopback(), 0});
  port_ = held.local_endpoint().port();
  setenv("JVR_TEST_CNL_PORT", std::to_string(port_).c_str(), 1);
  // start_on would look for another port, so the variable is set by hand to the one held here.
  start({{"cnl_on", true}, {"show_progress", false}});
  unsetenv("JVR_TEST_CNL_PORT");
  const std::string sentence =
      "Click'n'Load can't start: another program (JDownloader?) is using port " +
      std::to_string(port_) + ". Close it, then turn Click'n'Load off and on again in Options.";
  EXPECT_TRUE(dump_of("Click'n'Load", [&](const Json& w) { return labelled(w, sentence); }))
      << log();
  close();
}

TEST_F(Cnl, NothingListensWhenItIsOff) {
  // The program is given a port here too, so a refused connection shows that the setting kept it
  // shut.
  start_on({{"cnl_on", false}});
  EXPECT_FALSE(jvr_test::loopback_accepts(port_));
  EXPECT_EQ(log().find("Click'n'Load listening"), std::string::npos);
  close();
}

}  // namespace
