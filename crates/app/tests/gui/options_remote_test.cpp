// The options window's Accounts and Remote pages in the real program under Xvfb and openbox: a
// token sign-in against the stand-in debrid service whose account is stored sealed with the next
// id, and the remote control's pairing preview (its port, certificate and QR code as outside
// tools read them), the unpairing that holds at once, and Escape putting the old port back; the
// browser-integration test window opened by name.
#include <cstdio>
#include <cstring>
#include <regex>

#include "jvr_test/debrid_stand_in.hpp"
#include "jvr_test/ports.hpp"
#include "program_fixture.hpp"

namespace {

using namespace program_test;

using program_test::kOptions;

// A command's standard output, run through the shell.
std::string output_of(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
      out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

using jvr_test::plain;

const Json* labelled_from(const Json& w, const std::string& start) {
  return GuiSession::node(w, [&](const Json& n) {
    return n.contains("label") && n["label"].is_string() &&
           plain(n["label"].get<std::string>()).starts_with(start);
  });
}

class OptionsPages : public ProgramTest {
 protected:
  Json saved_settings() const {
    const Json list = Json::parse(read_or_empty(data() / "downloads.json"), nullptr, false);
    return list.is_object() ? list.value("settings", Json::object()) : Json::object();
  }
  // Clicks the node until `done` holds of the window `title`.
  bool click_until(const std::string& title, const std::string& window,
                   const GuiSession::Predicate& fits, const GuiSession::Predicate& done) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (!click_node(title, window, fits)) return false;
      if (session_->wait_dump(
              [&](const Json& d) {
                const Json* w = GuiSession::window(d, title);
                return (w && done(*w)) || (!w && done(Json::object()));
              },
              std::chrono::seconds(20)))
        return true;
    }
    return false;
  }
  static GuiSession::Predicate button(const std::string& label) {
    return [label](const Json& n) { return n["role"] == "button" && n["label"] == label; };
  }
};

#ifdef JVR_TEST_HOOKS
TEST_F(OptionsPages, ATokenSignInAddsTheNextIdAndTheFileKeepsTheTokenSealed) {
  jvr_test::DebridStandIn stand_in;
  if (!jvr_test::DebridStandIn::available()) GTEST_SKIP() << "needs nginx";
  ASSERT_TRUE(stand_in.up());
  stand_in.script({{"GET /torbox/v1/api/user/me",
                    {{"body",
                      {{"success", true},
                       {"data",
                        {{"email", "tb@x.test"},
                         {"plan", 1},
                         {"premium_expires_at", "2099-01-01T00:00:00Z"}}}}}}}});
  const std::string token = "tb-secret-7f3a91";
  Json settings{{"show_progress", false},
                {"clipboard_autostart", false},
                {"debrid_accounts",
                 Json::array({{{"id", 3}, {"service", "RealDebrid"}, {"user", "first"}},
                              {{"id", 7}, {"service", "AllDebrid"}, {"user", "second"}}})}};
  write_list(settings);
  auto with = env();
  with["JVR_TEST_DEBRID_BASE"] = stand_in.base();
  with["SSL_CERT_FILE"] = stand_in.ca_file().string();
  // The stand-in service is taken only in the off-screen mode; its windows open on the screen.
  with["JVR_OFFSCREEN"] = "1";
  with["JVR_OFFSCREEN_AT"] = "20,20";
  program_ = session_->start(JVR_APP_PROGRAM, {}, with);
  ASSERT_TRUE(log_has("first frame drawn, ")) << log();

  second_start_with({"/show", "options:account"});
  const std::string title = "Add an account";
  ASSERT_TRUE(dump_of(title, [](const Json& w) { return labelled(w, "Use the token"); }))
      << read_or_empty(session_->dump_path());
  // Accounts whose secret is gone ask for a new sign-in.
  ASSERT_TRUE(dump_of(kOptions, [](const Json& w) {
    return labelled_from(w, "Real-Debrid, first, signed out: sign in again") != nullptr;
  })) << read_or_empty(session_->dump_path());
  const std::string dialog = focused_window(title);
  ASSERT_FALSE(dialog.empty());
  // The token box is the text input right of the prompt.
  const auto token_box = [](const Json& n) {
    return n["role"] == "text input" && n["rect"][1].get<float>() > 150;
  };
  bool typed = false;
  for (int attempt = 0; attempt < 5 && !typed; ++attempt) {
    // The options window opens after it and may cover it: raised, it takes the click.
    ASSERT_FALSE(focused_window(title).empty());
    ASSERT_TRUE(click_node(title, dialog, token_box));
    key("ctrl+a");
    session_->tool("xdotool", {"type", "--delay", "50", token});
    typed = click_until(title, dialog, button("Use the token"), [](const Json& w) {
      return labelled_from(w, "Signed in as tb@x.test (") != nullptr;
    });
  }
  ASSERT_TRUE(typed) << read_or_empty(session_->dump_path()) << log();
  // Enter would go to the focused "Use the token"; OK takes the account.
  ASSERT_TRUE(click_until(title, dialog, button("OK"), [](const Json& w) { return w.empty(); }))
      << read_or_empty(session_->dump_path());
  ASSERT_TRUE(dump_of(kOptions, [](const Json& w) {
    return labelled_from(w, "TorBox, tb@x.test, premium") != nullptr;
  })) << read_or_empty(session_->dump_path());
  const std::string options =
      session_->find_window({"--onlyvisible", "--name", "^" + kOptions + "$"});
  ASSERT_FALSE(options.empty());
  ASSERT_TRUE(click_until(kOptions, options, button("OK"), [](const Json& w) { return w.empty(); }))
      << read_or_empty(session_->dump_path());
  Json accounts;
  ASSERT_TRUE(jvr_test::until([&] {
    accounts = saved_settings().value("debrid_accounts", Json::array());
    return accounts.size() == 3;
  })) << saved_settings().dump();
  EXPECT_EQ(accounts[2].value("id", 0), 8);
  EXPECT_EQ(accounts[2].value("service", ""), "TorBox");
  EXPECT_EQ(accounts[2].value("user", ""), "tb@x.test");
  EXPECT_EQ(read_or_empty(data() / "downloads.json").find(token), std::string::npos)
      << "the token is stored sealed";
  close();
}
#endif

TEST_F(OptionsPages, PairingPreviewsTheEditedPortWithItsCertificateAndCodeAndEscapeUndoesIt) {
  const std::uint16_t old_port = jvr_test::free_loopback_port();
  std::uint16_t new_port = jvr_test::free_loopback_port();
  while (new_port == old_port)
    new_port = jvr_test::free_loopback_port();
  fs::create_directories(data() / "remote");
  const Json devices = Json::array({{{"id", "0a1b2c3d"},
                                     {"name", "Old phone"},
                                     {"added", 1700000000},
                                     {"seen", 1700000500},
                                     {"hash", std::string(64, 'a')}}});
  jvr_test::write_file(data() / "remote" / "devices.json", devices.dump());
  start(Json{{"show_progress", false},
             {"clipboard_autostart", false},
             {"remote_on", true},
             {"remote_listen", "127.0.0.1"},
             {"remote_port", old_port}});
  const auto answers = [](std::uint16_t port) {
    return output_of("curl -sk -o /dev/null -w '%{http_code}' --max-time 20 https://127.0.0.1:" +
                     std::to_string(port) + "/") == "200";
  };
  ASSERT_TRUE(jvr_test::until([&] { return answers(old_port); })) << log();

  // The integration test named by the show table lists its checks, marked, and Escape closes it.
  second_start_with({"/show", "options:test"});
  const std::string test_title = "Test browser integration";
  ASSERT_TRUE(dump_of(test_title, [](const Json& w) {
    return labelled(w, "Close") && (labelled_from(w, "\u2714 ") || labelled_from(w, "\u2716 "));
  })) << read_or_empty(session_->dump_path());
  ASSERT_FALSE(focused_window(test_title).empty());
  key("Escape");
  ASSERT_TRUE(window_gone(test_title));

  second_start_with({"/show", "options:remote"});
  const auto page = dump_of(kOptions, [](const Json& w) {
    return labelled(w, "On. On the phone, open this address:") &&
           labelled_from(w, "Certificate (SHA-256): ");
  });
  ASSERT_TRUE(page) << read_or_empty(session_->dump_path());
  const std::string shown = plain(
      (*labelled_from(*GuiSession::window(*page, kOptions), "Certificate (SHA-256): "))["label"]);
  const std::string openssl =
      output_of("openssl s_client -connect 127.0.0.1:" + std::to_string(old_port) +
                " </dev/null 2>/dev/null | openssl x509 -noout -fingerprint -sha256");
  const auto eq = openssl.find('=');
  ASSERT_NE(eq, std::string::npos) << openssl;
  EXPECT_EQ(shown.substr(std::strlen("Certificate (SHA-256): ")),
            openssl.substr(eq + 1, openssl.find_last_not_of("\r\n") - eq));

  const std::string options = focused_window(kOptions);
  ASSERT_FALSE(options.empty());
  // The line is cut to the page, and the pointer on it shows it whole for the user to compare.
  const Json cert = *labelled_from(*GuiSession::window(*page, kOptions), "Certificate (SHA-256): ");
  session_->tool(
      "xdotool",
      {"mousemove", "--window", options,
       std::to_string(int((cert["rect"][0].get<float>() + cert["rect"][2].get<float>()) / 2)),
       std::to_string(int((cert["rect"][1].get<float>() + cert["rect"][3].get<float>()) / 2))});
  EXPECT_TRUE(dump_of(kOptions, [&](const Json& w) {
    return w["tooltip"].is_string() && plain(w["tooltip"].get<std::string>()) == shown;
  })) << read_or_empty(session_->dump_path());
  // Remove unpairs at once, whatever the window's end.
  ASSERT_TRUE(click_until(
      kOptions, options,
      [](const Json& n) {
        return n.contains("label") && n["label"].is_string() &&
               n["label"].get<std::string>().starts_with("Old phone, ");
      },
      [](const Json& w) {
        return GuiSession::node(w, [](const Json& n) {
                 return n["role"] == "button" && n["label"] == "Remove" &&
                        n.value("enabled", true) != false;
               }) != nullptr;
      }))
      << read_or_empty(session_->dump_path());
  ASSERT_TRUE(click_until(kOptions, options, button("Remove"),
                          [](const Json& w) { return !labelled_from(w, "Old phone, "); }));
  EXPECT_EQ(read_or_empty(data() / "remote" / "devices.json").find("0a1b2c3d"), std::string::npos);

  // The edited port is pending until "Pair a device..." puts it live.
  const auto port_box = [&](const Json& n) {
    return n["role"] == "text input" && n.value("value", "") == std::to_string(old_port);
  };
  bool edited = false;
  for (int attempt = 0; attempt < 5 && !edited; ++attempt) {
    ASSERT_TRUE(click_node(kOptions, options, port_box)) << read_or_empty(session_->dump_path());
    key("ctrl+a");
    session_->tool("xdotool", {"type", "--delay", "50", std::to_string(new_port)});
    edited = dump_of(kOptions, [](const Json& w) {
               return labelled(w, "The changes apply when you click OK.");
             }).has_value();
  }
  ASSERT_TRUE(edited) << read_or_empty(session_->dump_path());
  const std::string pair_title = "Pair a device";
  ASSERT_TRUE(click_until(kOptions, options, button("Pair a device..."), [&](const Json&) {
    return dump_of(pair_title,
                   [](const Json& w) {
                     return GuiSession::node(w, [](const Json& n) {
                              return n["role"] == "label" && n["label"].is_string() &&
                                     std::regex_match(plain(n["label"]),
                                                      std::regex("[0-9]{4} [0-9]{4}"));
                            }) != nullptr;
                   })
        .has_value();
  })) << read_or_empty(session_->dump_path());
  EXPECT_TRUE(jvr_test::until([&] { return answers(new_port); })) << "live before OK";

  // A phone's camera reads the link with the code off the screen.
  const std::regex link("QR-Code:https://127\\.0\\.0\\.1:" + std::to_string(new_port) +
                        "/#pair=[0-9]{8}\\s*");
  std::string decoded;
  EXPECT_TRUE(jvr_test::until([&] {
    decoded = output_of("zbarimg -q " + (session_->dir() / "shot-Pair_a_device.png").string() +
                        " 2>/dev/null");
    return std::regex_match(decoded, link);
  })) << decoded;

  ASSERT_FALSE(focused_window(pair_title).empty());
  key("Escape");
  ASSERT_TRUE(window_gone(pair_title));
  // The options window has the keyboard again without a click.
  ASSERT_TRUE(dump_of(kOptions, [](const Json& w) { return w["focused"] == true; }))
      << read_or_empty(session_->dump_path());
  key("Escape");
  ASSERT_TRUE(window_gone(kOptions));
  EXPECT_TRUE(jvr_test::until([&] { return answers(old_port) && !answers(new_port); }))
      << "Escape puts the old port back";
  EXPECT_EQ(saved_settings().value("remote_port", 0), old_port);
  EXPECT_EQ(read_or_empty(data() / "remote" / "devices.json").find("0a1b2c3d"), std::string::npos);
  close();
}

}  // namespace
