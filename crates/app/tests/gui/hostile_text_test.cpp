// Text from a hostile swarm in the real program's windows under Xvfb and openbox: a python peer
// names its client with a terminal escape, the torrent's trackers carry controls and an
// override in their addresses, its name and a file name an override (which the torrent's name
// rules drop before a window sees it). The torrent session goes through the swarm's SOCKS5
// proxy on 127.0.0.1, which is both the tracker and the peer, so nothing leaves this computer.
// Whatever a window shows it hands to screen readers as drawn: no raw control, DEL, C1, broken
// byte or override, and the escape that stands for it.
#include <signal.h>

#include "jvr_test/child.hpp"
#include "kiln_text/utf8.hpp"
#include "program_fixture.hpp"

// A named namespace: unity batches put this file beside others with names of their own.
namespace hostile_text {

namespace fs = std::filesystem;
using program_test::GuiSession;
using program_test::Json;
using program_test::kTitle;
using program_test::ProgramTest;
using program_test::read_or_empty;

const std::string kAdd = "Add torrent";
// The torrent's name and file names lose their override before any window sees them.
const std::string kName = "hostileevil";

// What makes a shown text unsafe: a C0 control other than a line break, DEL, a C1 control, a
// byte that is not well-formed UTF-8, or a bidirectional embedding or override.
std::optional<std::string> raw_fault(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      if ((byte < 0x20 && byte != '\n') || byte == 0x7f)
        return "control byte " + std::to_string(byte);
      ++at;
      continue;
    }
    const kiln_text::CodePoint cp = kiln_text::code_point_at(text, at);
    if (!cp.valid) return "broken byte " + std::to_string(byte);
    if (cp.value <= 0x9f) return "C1 control " + std::to_string(cp.value);
    if (cp.value >= 0x202a && cp.value <= 0x202e) return "override " + std::to_string(cp.value);
    at += cp.length;
  }
  return std::nullopt;
}

// Every text of the dump that fails, with the key it stands under.
void faults_in(const Json& j, const std::string& key, std::vector<std::string>& out) {
  if (j.is_string()) {
    if (auto why = raw_fault(j.get<std::string>())) out.push_back(key + ": " + *why);
  } else if (j.is_object()) {
    for (const auto& [k, v] : j.items())
      faults_in(v, k, out);
  } else if (j.is_array()) {
    for (const Json& v : j)
      faults_in(v, key, out);
  }
}

std::vector<std::string> faults(const Json& dump) {
  std::vector<std::string> out;
  faults_in(dump, "dump", out);
  return out;
}

bool holds(const Json& j, const std::string& part) {
  if (j.is_string()) return j.get<std::string>().find(part) != std::string::npos;
  if (j.is_structured())
    for (const Json& v : j)
      if (holds(v, part)) return true;
  return false;
}

// The shown window whose title holds the text.
const Json* titled(const Json& dump, const std::string& part) {
  if (!dump.contains("windows")) return nullptr;
  for (const Json& w : dump.at("windows"))
    if (w.value("title", "").find(part) != std::string::npos) return &w;
  return nullptr;
}

class HostileText : public ProgramTest {
 protected:
  fs::path swarm_dir() const { return home_ / "swarm"; }
  // The python swarm started and its ports and hash read; null when it never got ready.
  Json start_swarm() {
    fs::create_directories(swarm_dir());
    swarm_ = std::make_unique<jvr_test::Child>(
        jvr_test::find_tool("python3"),
        std::vector<std::string>{HOSTILE_SWARM, swarm_dir().string()});
    Json ready;
    jvr_test::until([&] {
      ready = Json::parse(read_or_empty(swarm_dir() / "swarm.json"), nullptr, false);
      return ready.is_object();
    });
    return ready.is_object() ? ready : Json();
  }
  // Picks the tab of the window through the screen reader's click until it shows picked.
  bool pick_tab(const std::string& title, const std::string& tab) {
    const auto picked = [&](const Json& w) {
      return GuiSession::node(w, [&](const Json& n) {
               return n["role"] == "tab" && n["label"] == tab && n["selected"] == true;
             }) != nullptr;
    };
    return jvr_test::until([&] {
      session_->act({{"window", title}, {"label", tab}, {"action", "click"}});
      return session_
          ->wait_dump(
              [&](const Json& d) {
                const Json* w = GuiSession::window(d, title);
                return w && picked(*w);
              },
              std::chrono::seconds(10))
          .has_value();
    });
  }

  std::unique_ptr<jvr_test::Child> swarm_;
};

// The torrent added from its file, its download's progress window opened by itself: the Add
// torrent window, the list row and the progress window's tabs each show the planted text as
// its escape, and no window hands a raw one on.
TEST_F(HostileText, TheWindowsOfAHostileTorrentShowItsControlsAsEscapes) {
#ifndef JVR_TEST_HOOKS
  GTEST_SKIP() << "the swarm's peer is handed to the program by a test build's hook";
#endif
  const Json swarm = start_swarm();
  ASSERT_FALSE(swarm.is_null()) << "the python swarm never got ready";
  fs::create_directories(downloads() / "Torrents");
  const std::string proxy = "127.0.0.1:" + std::to_string(swarm["proxy"].get<int>());
  start(Json{{"show_progress", true},
             {"clipboard_autostart", false},
             {"proxy_mode", 3},
             {"proxy_host", "socks5://" + proxy},
             {"torrent_proxy", true},
             {"torrent_dht", false},
             {"torrent_lsd", false},
             {"torrent_upnp", false}},
        Json::array(), Json::object(),
        {{"JVR_OFFSCREEN", "1"}, {"JVR_OFFSCREEN_AT", "20,20"}, {"JVR_LAB_PEERS", proxy}});
  second_start((swarm_dir() / "hostile.torrent").string());

  const auto added = dump_of(kAdd, [](const Json& w) { return holds(w, kName); });
  ASSERT_TRUE(added) << read_or_empty(session_->dump_path()) << log();
  EXPECT_EQ(faults(*added), std::vector<std::string>{}) << added->dump();
  EXPECT_TRUE(holds(*GuiSession::window(*added, kAdd), "atxt.bin")) << added->dump();
  ASSERT_TRUE(jvr_test::until([&] {
    session_->act({{"window", kAdd}, {"label", "Download Now"}, {"action", "click"}});
    return session_
        ->wait_dump([](const Json& d) { return !GuiSession::window(d, kAdd); },
                    std::chrono::seconds(10))
        .has_value();
  })) << log();

  const auto listed = session_->wait_dump([](const Json& d) {
    const Json* w = GuiSession::window(d, kTitle);
    return w && holds(*w, kName) && titled(d, kName);
  });
  ASSERT_TRUE(listed) << log();
  EXPECT_EQ(faults(*listed), std::vector<std::string>{}) << listed->dump();
  const std::string progress = (*titled(*listed, kName))["title"];

  struct Tab {
    std::string name;
    std::string row;    // in the label of the planted row, however it is shown
    std::string shown;  // what that row shows of the planted text
  } const tabs[] = {
      {"Peers", "pwned", "\\x1b]0;pwned\\x07\\x1b[31mEVIL"},
      {"Trackers", "announce", "announce\\u{202e}evil"},
      {"Files", "txt.bin", "atxt.bin"},
  };
  for (const Tab& tab : tabs) {
    SCOPED_TRACE(tab.name);
    ASSERT_TRUE(pick_tab(progress, tab.name)) << log();
    const auto planted = [&](const Json& n) {
      return n["role"] == "list box option" && holds(n["label"], tab.row);
    };
    const auto shown = session_->wait_dump([&](const Json& d) {
      const Json* w = GuiSession::window(d, progress);
      return w && GuiSession::node(*w, planted);
    });
    ASSERT_TRUE(shown) << read_or_empty(session_->dump_path()) << log();
    EXPECT_EQ(faults(*shown), std::vector<std::string>{});
    const Json& row = *GuiSession::node(*GuiSession::window(*shown, progress), planted);
    EXPECT_TRUE(holds(row["label"], tab.shown)) << row.dump();
  }
  close();
}

}  // namespace hostile_text
