// Windows opened from outside in the real program under Xvfb and openbox while another
// program holds the keyboard, each right after the user closed the window before it: each
// comes up above that program and stays until the user answers it, and what it was handed
// arrives in the list.
#include <gtest/gtest.h>

#include <functional>
#include <string_view>

#include "jvr_platform/run_captured.hpp"
#include "jvr_test/http_server.hpp"
#include "jvr_test/ports.hpp"
#include "program_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using jvr_test::GuiSession;
using program_test::browser_frame;
using program_test::Json;
using program_test::ProgramTest;
using namespace std::chrono_literals;

std::vector<std::string> numbered_links(const std::string& stem, int count) {
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i)
    out.push_back("https://dl.example/" + stem + std::to_string(i) + ".zip");
  return out;
}

class OutsideWindows : public ProgramTest {
 protected:
  void TearDown() override {
    program_.reset();
    other_.reset();
  }

  void start_listening(Json settings) {
    port_ = jvr_test::free_loopback_port();
    setenv("JVR_TEST_CNL_PORT", std::to_string(port_).c_str(), 1);
    start(std::move(settings));
    unsetenv("JVR_TEST_CNL_PORT");
  }

  // Another program's window is given the keyboard; true once none of ours reports it.
  bool other_program_takes_the_keyboard() {
    if (!other_) {
      other_ = std::make_unique<jvr_test::Child>(
          jvr_test::find_tool("xmessage"),
          std::vector<std::string>{"-geometry", "+560+420", "another program"},
          jvr_test::Child::Options{.env = {{"DISPLAY", session_->display()}}});
      other_window_ = session_->find_window({"--onlyvisible", "--class", "Xmessage"});
      if (other_window_.empty()) return false;
    }
    session_->tool("xdotool", {"windowactivate", "--sync", other_window_});
    return session_
        ->wait_dump([](const Json& d) {
          for (const Json& w : d["windows"])
            if (w.value("focused", false)) return false;
          return true;
        })
        .has_value();
  }

  // The browser host, started as the browser starts it, hands the message over; its answers.
  std::string from_browser(const Json& message) {
    auto with = env();
    with["DISPLAY"] = session_->display();
    jvr_test::Child host(JVR_NMHOST_PROGRAM,
                         {"chrome-extension://dnmkhgbjlcpeaohfkibgnlmdcjeaoefp/"},
                         jvr_test::Child::Options{.env = with});
    host.write_input(
        browser_frame(R"({"hello":true,"v":"2.0","userAgent":"Mozilla/5.0 Firefox/121.0"})") +
        browser_frame(message.dump()));
    host.close_input();
    std::string answers = host.read_all(60s);
    host.wait(60s);
    return answers;
  }

  // A page's post to the Click'n'Load receiver: the receiver's answer.
  std::string post(const std::vector<std::string>& links,
                   const std::string& site = "https://site.example") {
    std::string urls = "urls=";
    for (const std::string& l : links)
      urls += l + "\n";
    const auto done =
        jvr_platform::run_captured("/usr/bin/curl",
                                   {"-s", "-H", "Origin: " + site, "--data-urlencode", urls,
                                    "http://127.0.0.1:" + std::to_string(port_) + "/flash/add"},
                                   60s, 1 << 20);
    return done ? done->out : std::string();
  }

  // Whether the window with that title stands above the other program's window.
  bool above_the_other_program(const std::string& window) {
    const auto order = stacking();
    const auto at = [&](const std::string& id) { return std::ranges::find(order, std::stoul(id)); };
    return at(window) != order.end() && at(other_window_) != order.end() &&
           at(window) > at(other_window_);
  }

  std::size_t listed(const std::string& stem) const {
    std::size_t n = 0;
    for (const Json& i : items())
      if (i.value("url", "").starts_with("https://dl.example/" + stem)) ++n;
    return n;
  }

  std::uint16_t port_ = 0;
  std::unique_ptr<jvr_test::Child> other_;
  std::string other_window_;
};

TEST_F(OutsideWindows, EachOpensAboveAnotherProgramAndStaysUntilTheUserAnswers) {
  jvr_test::HttpServer server;
  jvr_test::FileResource file;
  file.body = jvr_test::Body::pattern(4096);
  server.on_file("/one.bin", file);
  fs::create_directories(downloads() / "Torrents");
  start_listening({{"show_progress", false},
                   {"cnl_on", true},
                   {"grabber_check", false},
                   {"start_immediately", false},
                   {"clipboard_autostart", false},
                   {"torrent_dht", false},
                   {"torrent_lsd", false},
                   {"torrent_upnp", false}});
  const auto click = [&](const std::string& title, const std::string& label) {
    session_->act({{"window", title}, {"label", label}, {"action", "click"}});
  };
  const auto seen = [&] { return program_test::read_or_empty(session_->dump_path()); };
  struct Case {
    std::string title;
    std::string name;  // in the log's window lines
    std::function<void()> open;
    // Answers the window as the user does and checks that what it was handed arrived.
    std::function<void()> answer;
    // Opened by the answer to the window before, while that program still waits behind.
    bool follows = false;
    // Done once the window is up, before it is watched.
    std::function<void(const std::string& window)> meanwhile = [](const std::string&) {};
  };
  const std::string kGrabber = "Link grabber";
  // The key that answered a window is still held when the next one takes the keyboard: its
  // repeats began in the window before.
  const auto holding_enter = [&](const std::string& window) {
    session_->tool("xdotool", {"windowactivate", "--sync", window});
    session_->tool("xdotool", {"keydown", "Return"});
  };
  const auto enter_repeats = [&](const std::string& title) {
    ASSERT_TRUE(dump_of(title, [](const Json& w) { return w.value("focused", false); })) << seen();
    session_->tool("xdotool", {"keydown", "Return"});
  };
  const Case cases[] = {
      {"Click'n'Load", "cnl-site",
       [&] { EXPECT_EQ(post(numbered_links("cnl-", 2)), "success\r\n"); },
       [&] { click("Click'n'Load", "Allow"); }},
      // The question's links, in the grabber its Allow opened.
      {kGrabber, "grabber", [] {},
       [&] {
         ASSERT_TRUE(dump_of(kGrabber, [&](const Json& w) {
           return labelled(w, "Source: Click'n'Load") && labelled(w, "2 of 2 selected");
         })) << seen();
         click(kGrabber, "Add to queue");
         EXPECT_TRUE(jvr_test::until([&] { return listed("cnl-") == 2; })) << items().dump();
       },
       true},
      {kGrabber, "grabber",
       [&] {
         const Json message{{"links", numbered_links("page-", 200)}};
         EXPECT_NE(from_browser(message).find(R"({"ok":true})"), std::string::npos);
       },
       [&] {
         ASSERT_TRUE(dump_of(kGrabber, [](const Json& w) {
           return labelled(w, "200 of 200 selected");
         })) << seen();
         click(kGrabber, "Add to queue");
         EXPECT_TRUE(jvr_test::until([&] { return listed("page-") == 200; })) << log();
       }},
      {"Click'n'Load", "cnl-site",
       [&] { EXPECT_EQ(post(numbered_links("held-", 2), "https://other.example"), "success\r\n"); },
       [&] {
         holding_enter(session_->find_window({"--onlyvisible", "--name", "^Click'n'Load$"}));
       }},
      {kGrabber, "grabber", [] {},
       [&] {
         session_->tool("xdotool", {"keyup", "Return"});
         click(kGrabber, "Add to queue");
         EXPECT_TRUE(jvr_test::until([&] { return listed("held-") == 2; })) << items().dump();
       },
       true, [&](const std::string&) { enter_repeats(kGrabber); }},
      {program_test::kFileInfo, "file-info",
       [&] {
         EXPECT_NE(from_browser({{"url", server.url("/one.bin")}}).find(R"("ok":true)"),
                   std::string::npos);
       },
       [&] { click(program_test::kFileInfo, "Cancel"); }},
      {"Add torrent", "add-torrent",
       [&] {
         second_start_with({"magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567&dn=x"});
       },
       [&] { click("Add torrent", "Cancel"); }},
  };
  std::size_t from = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    if (!c.follows) {
      ASSERT_TRUE(other_program_takes_the_keyboard()) << seen();
      from = log().size();
    }
    c.open();
    ASSERT_TRUE(jvr_test::until([&] {
      return log().find("window opened: " + c.name, from) != std::string::npos;
    })) << log().substr(from);
    const std::string window =
        session_->find_window({"--onlyvisible", "--name", "^" + c.title + "$"});
    ASSERT_FALSE(window.empty()) << log().substr(from);
    EXPECT_TRUE(jvr_test::until([&] { return above_the_other_program(window); }))
        << session_->tool("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
    c.meanwhile(window);
    ASSERT_TRUE(stays_open(c.title, c.name, window, 40, from)) << log().substr(from);
    c.answer();
    EXPECT_TRUE(window_gone(c.title)) << log().substr(from);
  }
  close();
}

}  // namespace
