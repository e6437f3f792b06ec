// The options window's network windows in the real program under Xvfb and openbox: the DNS
// settings window and its test against dnsmasq on 127.0.0.1, the NextDNS rules and the stored
// ID, and the Proxy / Socks page's "Get System" from the environment with a saved adapter that
// is gone, and a site login made on the Sites Logins page.
#include "jvr_test/http_server.hpp"
#include "program_fixture.hpp"

namespace {

using namespace program_test;

using program_test::kOptions;
const std::string kDns = "DNS settings";

class NetworkPages : public ProgramTest {
 protected:
  void start_with(Json settings, const std::map<std::string, std::string>& extra = {}) {
    settings["show_progress"] = false;
    settings["clipboard_autostart"] = false;
    write_list(std::move(settings));
    auto with = env();
    for (const auto& [k, v] : extra)
      with[k] = v;
    program_ = session_->start(JVR_APP_PROGRAM, {}, with);
    ASSERT_TRUE(log_has("first frame drawn, ")) << log();
    window_ = session_->find_window({"--onlyvisible", "--name", "^" + kTitle + "$"});
    ASSERT_FALSE(window_.empty());
  }
  // Clicks the button of the window until the window `opened` shows; that one, with the keys.
  std::string open_from(const std::string& title, const std::string& window,
                        const std::string& label, const std::string& opened) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (!click_node(title, window, button(label))) return {};
      if (session_->wait_dump([&](const Json& d) { return GuiSession::window(d, opened); }))
        return focused_window(opened);
    }
    return {};
  }
  // Clicks the button until its window is gone.
  bool close_with(const std::string& title, const std::string& window, const std::string& label) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (!click_node(title, window, button(label))) return false;
      if (window_gone(title)) return true;
    }
    return false;
  }
  // Downloads ▸ Options on the Connection page, then its "Settings..." for the DNS window.
  std::string open_dns() {
    second_start_with({"/show", "options:connection"});
    options_ = focused_window(kOptions);
    return options_.empty() ? std::string() : open_from(kOptions, options_, "Settings...", kDns);
  }
  Json saved_settings() const {
    const Json list = Json::parse(read_or_empty(data() / "downloads.json"), nullptr, false);
    return list.is_object() ? list.value("settings", Json::object()) : Json::object();
  }
  static const Json* labelled_like(const Json& w, const std::string& start) {
    return GuiSession::node(w, [&](const Json& n) {
      return n["role"] == "label" && n.value("label", std::string()).starts_with(start);
    });
  }
  // Clicks the node until `effect` holds of the window's dump.
  bool press(const std::string& title, const std::string& window, const GuiSession::Predicate& node,
             const GuiSession::Predicate& effect) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (!click_node(title, window, node)) return false;
      if (dump_of(title, effect)) return true;
    }
    return false;
  }
  static GuiSession::Predicate button(const std::string& label) {
    return [label](const Json& n) {
      return n["role"] == "button" && n["label"] == label && n["enabled"] == true;
    };
  }
  // The window's text boxes from top to bottom.
  static std::vector<Json> boxes(const Json& w) {
    std::vector<Json> found;
    GuiSession::node(w, [&](const Json& n) {
      if (n["role"] == "text input") found.push_back(n);
      return false;
    });
    std::ranges::sort(found, {}, [](const Json& n) { return n["rect"][1].get<float>(); });
    return found;
  }
  // The frame of the program's last dump; 0 when none reads.
  std::int64_t frame_now() {
    const Json last = Json::parse(read_or_empty(session_->dump_path()), nullptr, false);
    return last.is_object() ? last.value("frame", std::int64_t{0}) : 0;
  }
  // True once the program drew `count` frames after its last dump.
  bool frames_after_now(std::int64_t count) {
    const std::int64_t from = frame_now();
    return session_
        ->wait_dump(
            [&](const Json& d) { return d.value("frame", std::int64_t{0}) >= from + count; })
        .has_value();
  }
  // Clicks the window's `index`th text box and types the text into it until the box holds it.
  // A password box tells screen readers nothing of what it holds, not even its length: its
  // typing counts as done two frames after the keys went out, the box still focused; what it
  // then holds shows in what the caller does with it.
  bool type_into(const std::string& title, const std::string& window, std::size_t index,
                 const std::string& text, bool secret = false) {
    std::int64_t typed_by = 0;
    const auto holds = [&](const Json& w) {
      const auto now = boxes(w);
      if (now.size() <= index) return false;
      if (!secret) return now[index].value("value", std::string()) == text;
      return now[index]["value"].is_null() && now[index]["focused"] == true;
    };
    const auto held = [&] {
      if (!secret) return dump_of(title, holds).has_value();
      return session_
          ->wait_dump([&](const Json& d) {
            const Json* w = GuiSession::window(d, title);
            return w && d.value("frame", std::int64_t{0}) >= typed_by + 2 && holds(*w);
          })
          .has_value();
    };
    for (int attempt = 0; attempt < 5; ++attempt) {
      const auto d = dump_of(title, [&](const Json& w) { return boxes(w).size() > index; });
      const Json* w = d ? GuiSession::window(*d, title) : nullptr;
      if (!w) return false;
      const Json box = boxes(*w)[index];
      if (!click_node(title, window, [&](const Json& n) {
            return n["role"] == "text input" && n["rect"] == box["rect"];
          }))
        return false;
      if (!dump_of(title, [&](const Json& now) {
            const auto all = boxes(now);
            return all.size() > index && all[index]["focused"] == true;
          }))
        continue;
      key("ctrl+a");
      // A key that came in the frame of Ctrl's release could still count as Ctrl held; a
      // password box cannot show such a lost letter, so its typing waits for those frames.
      if (secret && !frames_after_now(2)) continue;
      if (secret) {
        // Key by key, each in frames of its own, as nothing shows a letter that went astray.
        bool drawn = true;
        for (const char c : text) {
          session_->tool("xdotool", {"type", std::string(1, c)});
          drawn = drawn && frames_after_now(2);
        }
        if (!drawn) continue;
      } else {
        session_->tool("xdotool", {"type", "--delay", "50", text});
      }
      typed_by = frame_now();
      if (held()) return true;
    }
    return false;
  }
  // The Sites Logins page of the options window, then its "New login" window.
  std::string new_login(const std::string& options) {
    const bool on_page = press(
        kOptions, options,
        [](const Json& n) { return n["role"] == "tab" && n["label"] == "Sites Logins"; },
        [](const Json& w) {
          return GuiSession::node(w, [](const Json& n) {
            return n["role"] == "tab" && n["label"] == "Sites Logins" && n["selected"] == true;
          });
        });
    return on_page ? open_from(kOptions, options, "New", "New login") : std::string();
  }
  // Clicks the text box that holds `value` and empties it; false when it never empties.
  bool clear_box(const std::string& title, const std::string& window, const std::string& value) {
    const auto d = dump_of(title, [&](const Json& w) {
      return GuiSession::node(
          w, [&](const Json& n) { return n["role"] == "text input" && n["value"] == value; });
    });
    if (!d) return false;
    const Json rect = (*GuiSession::node(*GuiSession::window(*d, title), [&](const Json& n) {
      return n["role"] == "text input" && n["value"] == value;
    }))["rect"];
    const auto at = [&](const Json& n) { return n["role"] == "text input" && n["rect"] == rect; };
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (!click_node(title, window, at)) return false;
      if (!dump_of(title, [&](const Json& w) {
            const Json* box = GuiSession::node(w, at);
            return box && (*box)["focused"] == true;
          }))
        continue;
      key("ctrl+a");
      key("BackSpace");
      if (dump_of(title, [&](const Json& w) {
            const Json* box = GuiSession::node(w, at);
            return box && box->value("value", std::string("?")).empty();
          }))
        return true;
    }
    return false;
  }
  std::string options_;
};

// A login saved for a site named without a scheme goes with a download from that host over
// http too, and the log says once that it went in the clear.
TEST_F(NetworkPages, ASiteLoginWithoutASchemeOpensAnHttpDownload) {
  constexpr std::uint64_t kSize = 300 * 1024;
  jvr_test::FileResource file;
  file.body = jvr_test::Body::pattern(kSize);
  jvr_test::HttpServer server;
  server.on("/private/big.bin", [&](const jvr_test::HttpRequest& r) {
    if (r.headers.get("Authorization") != "Basic bWU6c2VjcmV0MTI=") {
      jvr_test::HttpResponse refused = jvr_test::HttpResponse::text(401, "login needed");
      refused.headers.set("WWW-Authenticate", "Basic realm=\"private\"");
      return refused;
    }
    return jvr_test::file_response(file, r);
  });
  start_with(Json{{"start_immediately", true}});
  second_start_with({"/show", "options:connection"});
  const std::string options = focused_window(kOptions);
  ASSERT_FALSE(options.empty()) << log();
  const std::string login = new_login(options);
  ASSERT_FALSE(login.empty()) << log();
  ASSERT_TRUE(type_into("New login", login, 0, "127.0.0.1"));
  ASSERT_TRUE(type_into("New login", login, 1, "me"));
  ASSERT_TRUE(type_into("New login", login, 2, "secret12", true));
  ASSERT_TRUE(close_with("New login", login, "OK"));
  ASSERT_FALSE(focused_window(kOptions).empty());
  ASSERT_TRUE(close_with(kOptions, options, "OK"));
  ASSERT_TRUE(jvr_test::until([&] {
    return saved_settings().value("site_logins", Json::array()).size() == 1;
  })) << saved_settings().dump();

  second_start(server.url("/private/big.bin"));
  const Json row =
      saved_row("big.bin", [](const Json& i) { return i.value("status", "") == "Complete"; });
  ASSERT_FALSE(row.is_null()) << items().dump() << log();
  EXPECT_EQ(read_or_empty(row.value("dest", "")), jvr_test::pattern_bytes(0, kSize));
  EXPECT_TRUE(log_has("big.bin: the saved login for 127.0.0.1 goes over plain http")) << log();
  close();
}

// Boxes left empty take the defaults of their settings, not the smallest number they allow:
// a quota of 1 MB would stop every download at once.
TEST_F(NetworkPages, EmptiedNumberBoxesSaveTheirDefaults) {
  start_with(
      Json{{"limits_on", true}, {"limits_mb", 50}, {"limits_hours", 3}, {"max_connections", 4}});
  second_start_with({"/show", "options:connection"});
  const std::string options = focused_window(kOptions);
  ASSERT_FALSE(options.empty()) << log();
  for (const std::string value : {"4", "50", "3"})
    ASSERT_TRUE(clear_box(kOptions, options, value)) << value << "\n"
                                                     << read_or_empty(session_->dump_path());
  // The last box loses the focus too before OK reads them.
  key("Tab");
  ASSERT_TRUE(dump_of(kOptions, [](const Json& w) {
    std::size_t empty = 0;
    GuiSession::node(w, [&](const Json& n) {
      if (n["role"] == "text input" && n.value("value", std::string("?")).empty()) ++empty;
      return false;
    });
    return empty >= 3;
  })) << read_or_empty(session_->dump_path());
  ASSERT_TRUE(close_with(kOptions, options, "OK"));
  EXPECT_TRUE(jvr_test::until([&] {
    const Json s = saved_settings();
    return s.value("limits_mb", 0) == 200 && s.value("limits_hours", 0) == 5 &&
           s.value("max_connections", 0) == 8;
  })) << saved_settings().dump();
  close();
}

TEST_F(NetworkPages, TheDnsTestAnswersThroughDnsmasqAndShowsItsErrorOnceItIsGone) {
  start_with(Json{{"dns_mode", 1}, {"dns_provider", "custom"}, {"dns_servers", "127.0.0.1:5353"}});
  auto dnsmasq = std::make_unique<jvr_test::Child>(
      "/usr/sbin/dnsmasq",
      std::vector<std::string>{"--keep-in-foreground", "--no-resolv", "--no-hosts",
                               "--conf-file=/dev/null", "--pid-file=", "--bind-interfaces",
                               "--listen-address=127.0.0.1", "--port=5353",
                               "--address=/example.com/192.0.2.7"});
  const std::string dns = open_dns();
  ASSERT_FALSE(dns.empty()) << log();
  // dnsmasq may still be binding its socket: a failed answer is asked again.
  bool answered = false;
  for (int attempt = 0; attempt < 5 && !answered; ++attempt) {
    ASSERT_TRUE(press(kDns, dns, button("Test"), [](const Json& w) {
      return labelled_like(w, "Answered in ") || labelled_like(w, "couldn't look up");
    })) << log();
    answered = dump_of(kDns, [](const Json& w) {
                 const Json* said = labelled_like(w, "Answered in ");
                 return said && said->value("label", std::string()).ends_with(" ms: 192.0.2.7");
               }).has_value();
  }
  ASSERT_TRUE(answered) << read_or_empty(session_->dump_path());

  dnsmasq->kill(SIGTERM);
  dnsmasq->wait(60s);
  dnsmasq.reset();
  ASSERT_TRUE(press(kDns, dns, button("Test"), [](const Json& w) {
    return labelled_like(w, "couldn't look up example.com with ") != nullptr;
  })) << read_or_empty(session_->dump_path());
  key("Escape");
  ASSERT_TRUE(window_gone(kDns));
  close();
}

TEST_F(NetworkPages, NextDnsIsNotAskedOverPlainDnsAndItsIdIsStoredInLowerCase) {
  start_with(Json{{"dns_mode", 1}, {"dns_provider", "nextdns"}, {"dns_nextdns_id", " AbC123 "}});
  const std::string dns = open_dns();
  ASSERT_FALSE(dns.empty()) << log();
  ASSERT_TRUE(dump_of(kDns, [](const Json& w) {
    const Json* ok = GuiSession::node(
        w, [](const Json& n) { return n["role"] == "button" && n["label"] == "OK"; });
    const Json* plain = GuiSession::node(
        w, [](const Json& n) { return n["role"] == "radio button" && n["label"] == "plain DNS"; });
    return labelled(w, "NextDNS isn't offered as plain DNS.") && ok && (*ok)["enabled"] == false &&
           plain && (*plain)["enabled"] == false && (*plain)["selected"] == true;
  })) << read_or_empty(session_->dump_path());
  ASSERT_TRUE(press(
      kDns, dns,
      [](const Json& n) { return n["role"] == "radio button" && n["label"] == "DNS over HTTPS"; },
      [](const Json& w) { return !labelled(w, "NextDNS isn't offered as plain DNS."); }));
  ASSERT_TRUE(close_with(kDns, dns, "OK"));
  ASSERT_FALSE(focused_window(kOptions).empty());
  ASSERT_TRUE(close_with(kOptions, options_, "OK"));
  EXPECT_TRUE(jvr_test::until([&] {
    const Json s = saved_settings();
    return s.value("dns_mode", 0) == 3 && s.value("dns_nextdns_id", std::string()) == "abc123";
  })) << saved_settings().dump();
  close();
}

TEST_F(NetworkPages, GetSystemTakesTheEnvironmentsProxyAGoneAdapterWarnsAndALoginIsKept) {
  start_with(Json{{"net_adapter", "eth9"}}, {{"http_proxy", "http://10.0.0.1:3128"}});
  second_start_with({"/show", "options:proxy"});
  const std::string options = focused_window(kOptions);
  ASSERT_FALSE(options.empty()) << log();
  ASSERT_TRUE(dump_of(kOptions, [](const Json& w) {
    return GuiSession::node(w,
                            [](const Json& n) {
                              return n["role"] == "combo box" &&
                                     n["value"] == "eth9 (not connected)";
                            }) &&
           labelled(w, "eth9 is not connected: nothing is downloaded until it is back.");
  })) << read_or_empty(session_->dump_path());
  ASSERT_TRUE(press(kOptions, options, button("Get System"), [](const Json& w) {
    const Json* manual = GuiSession::node(w, [](const Json& n) {
      return n["role"] == "radio button" && n["label"] == "Manual proxy/socks configuration";
    });
    return manual && (*manual)["selected"] == true &&
           GuiSession::node(w, [](const Json& n) { return n["value"] == "10.0.0.1"; }) &&
           GuiSession::node(w, [](const Json& n) { return n["value"] == "3128"; });
  })) << read_or_empty(session_->dump_path());
  // Each box is named by its own caption.
  EXPECT_TRUE(dump_of(kOptions, [](const Json& w) {
    const auto named = [&](const std::string& label, const std::string& value) {
      return GuiSession::node(w, [&](const Json& n) {
        return n["role"] == "text input" && n["label"] == label && n["value"] == value;
      });
    };
    return named("Proxy server address", "10.0.0.1") && named("Port", "3128") &&
           named("UserName", "");
  })) << read_or_empty(session_->dump_path());

  // A login made on the Sites Logins page; its password shows as stars.
  const std::string login = new_login(options);
  ASSERT_FALSE(login.empty()) << log();
  ASSERT_TRUE(type_into("New login", login, 0, " example.com/private "));
  ASSERT_TRUE(type_into("New login", login, 1, "me"));
  ASSERT_TRUE(type_into("New login", login, 2, "secret12", true));
  ASSERT_TRUE(close_with("New login", login, "OK"));
  ASSERT_TRUE(dump_of(kOptions, [](const Json& w) {
    return GuiSession::node(w, [](const Json& n) {
      return n["role"] == "list box option" && n["label"] == "example.com/private, me, ********";
    });
  })) << read_or_empty(session_->dump_path());
  ASSERT_FALSE(focused_window(kOptions).empty());
  ASSERT_TRUE(close_with(kOptions, options, "OK"));
  EXPECT_TRUE(jvr_test::until([&] {
    const Json s = saved_settings();
    const Json logins = s.value("site_logins", Json::array());
    return s.value("proxy_mode", 0) == 3 && s.value("proxy_host", std::string()) == "10.0.0.1" &&
           s.value("proxy_port", std::string()) == "3128" && s.value("proxy_http", false) &&
           s.value("proxy_https", false) && s.value("net_adapter", std::string()) == "eth9" &&
           logins.is_array() && logins.size() == 1 &&
           logins[0].dump().find("example.com/private") != std::string::npos &&
           logins[0].dump().find("\" example.com") == std::string::npos;
  })) << saved_settings().dump();
  EXPECT_EQ(read_or_empty(data() / "downloads.json").find("secret12"), std::string::npos)
      << "the password is not stored in the clear";
  close();
}

}  // namespace
