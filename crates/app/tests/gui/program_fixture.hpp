#pragma once
// The real program under Xvfb and openbox over a home folder of its own: its list file written
// before it starts, its windows found, keyed and read through the accessibility dump.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "jvr_test/child.hpp"
#include "jvr_test/gui_session.hpp"
#include "jvr_test/temp_dir.hpp"
#include "titles.hpp"

namespace program_test {

namespace fs = std::filesystem;
using jvr_test::GuiSession;
using Json = GuiSession::Json;
using namespace std::chrono_literals;

using jvr_test::read_or_empty;

// A message as a browser frames it for its native host: the length in four bytes, least
// significant first, then the text.
inline std::string browser_frame(std::string_view text) {
  const auto n = static_cast<std::uint32_t>(text.size());
  std::string out;
  for (int shift = 0; shift < 32; shift += 8)
    out += static_cast<char>((n >> shift) & 0xFF);
  return out + std::string(text);
}

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

class ProgramTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { session_ = new GuiSession(); }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }
  void TearDown() override { program_.reset(); }

  fs::path data() const { return home_ / "data"; }
  fs::path downloads() const { return home_ / "Downloads"; }
  std::string log() const { return read_or_empty(data() / "logs" / "jvr.log"); }
  bool log_has(const std::string& part) const {
    return jvr_test::until([&] { return log().find(part) != std::string::npos; });
  }
  std::map<std::string, std::string> env() const {
    return {{"HOME", home_.path().string()},
            {"XDG_CONFIG_HOME", (home_ / "config").string()},
            {"XDG_DATA_HOME", (home_ / "share").string()},
            {"JVR_DATA_DIR", data().string()},
            {"JVR_KEYCHAIN_SERVICE", "JVR-test-file-info"},
            {"JVR_TEST_SHOW", "1"}};
  }

  void write_list(Json settings, Json rows = Json::array(), Json extra = Json::object()) {
    settings["window"] = Json::array({20, 20, 900, 560});
    settings["language"] = "en";
    // The first run's language window and browser offer belong to their own checks.
    if (!settings.contains("language_asked")) settings["language_asked"] = true;
    if (!settings.contains("helpers_asked")) settings["helpers_asked"] = true;
    if (!settings.contains("extension_never_ask")) settings["extension_never_ask"] = true;
    fs::create_directories(data());
    fs::create_directories(downloads());
    Json list{{"version", 2}, {"next_id", 10}, {"items", rows}, {"settings", settings}};
    list.update(extra);
    std::ofstream(data() / "downloads.json") << list.dump();
  }
  // `more`: variables added to the program's environment.
  void start(Json settings, Json rows = Json::array(), Json extra = Json::object(),
             const std::map<std::string, std::string>& more = {}) {
    write_list(std::move(settings), std::move(rows), std::move(extra));
    auto with = env();
    for (const auto& [name, value] : more)
      with[name] = value;
    program_ =
        shell_first_.empty()
            ? session_->start(JVR_APP_PROGRAM, {}, with)
            : session_->start("/bin/sh", {"-c", shell_first_ + " && exec \"$0\"", JVR_APP_PROGRAM},
                              with);
    // A program that never draws shows where each of its threads waits.
    ASSERT_TRUE(log_has("first frame drawn, "))
        << log() << session_->tool("eu-stack", {"-p", std::to_string(program_->pid())});
    window_ = session_->find_window({"--onlyvisible", "--name", "^" + kTitle + "$"});
    ASSERT_FALSE(window_.empty());
  }
  // The program started again with the address: it hands it to the running copy and ends.
  void second_start(const std::string& address) { second_start_with({"/d", address}); }
  void second_start_with(const std::vector<std::string>& args) {
    auto with = env();
    with["DISPLAY"] = session_->display();
    jvr_test::Child again(JVR_APP_PROGRAM, args, jvr_test::Child::Options{.env = with});
    const auto status = again.wait(60s);
    EXPECT_EQ(status, 0) << "the second start: " << again.read_all();
  }
  void close() {
    program_->kill(SIGTERM);
    EXPECT_EQ(program_->wait(60s), 0) << log();
  }
  void key(const std::string& keys) {
    session_->tool("xdotool", {"key", "--clearmodifiers", keys});
  }
  // The shown window with that title, given the keyboard; empty when none shows.
  std::string focused_window(const std::string& title) {
    const std::string id =
        session_->find_window({"--onlyvisible", "--name",
                               "^" + std::regex_replace(title, std::regex("\\?"), "\\?") + "$"});
    if (id.empty()) return id;
    const auto has_keys = [&](const Json& d) {
      const Json* w = GuiSession::window(d, title);
      return w && (*w)["focused"] == true;
    };
    // On a loaded machine the window manager can drop an activation that comes while it still
    // takes the window in, as it can drop a user's click: the request is made again, as a user
    // clicks again, and each miss is told with what the server says of the focus.
    for (int tries = 0; tries < 6; ++tries) {
      session_->tool("xdotool", {"windowactivate", id});
      if (session_->wait_dump(has_keys, std::chrono::seconds(15))) return id;
      std::cerr << "window " << id << " (" << title << ") not given the keyboard; the server's "
                << session_->tool("xprop", {"-root", "_NET_ACTIVE_WINDOW"})
                << "focus: " << session_->tool("xdotool", {"getwindowfocus", "-f"});
    }
    return std::string();
  }
  std::optional<Json> dump_of(const std::string& title, const GuiSession::Predicate& pred) {
    return session_->wait_dump([&](const Json& d) {
      const Json* w = GuiSession::window(d, title);
      return w && pred(*w);
    });
  }
  static bool labelled(const Json& w, const std::string& label) {
    return GuiSession::node(w, [&](const Json& n) { return n["label"] == label; }) != nullptr;
  }
  bool window_gone(const std::string& title) {
    return session_->wait_dump([&](const Json& d) { return !GuiSession::window(d, title); })
        .has_value();
  }
  Geometry geometry(const std::string& window) {
    const std::string out = session_->tool("xwininfo", {"-id", window});
    auto field = [&](const std::string& name) {
      std::smatch m;
      const std::regex re(name + ":\\s+(-?\\d+)");
      return std::regex_search(out, m, re) ? std::stoi(m[1]) : -1;
    };
    return {field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
            field("Height")};
  }
  // Clicks the middle of the window's node that fits.
  bool click_node(const std::string& title, const std::string& window,
                  const GuiSession::Predicate& fits) {
    const auto d = dump_of(title, [&](const Json& w) { return GuiSession::node(w, fits); });
    if (!d) return false;
    const Json& r = (*GuiSession::node(*GuiSession::window(*d, title), fits))["rect"];
    session_->tool("xdotool", {"mousemove", "--window", window,
                               std::to_string(int((r[0].get<float>() + r[2].get<float>()) / 2)),
                               std::to_string(int((r[1].get<float>() + r[3].get<float>()) / 2)),
                               "click", "1"});
    return true;
  }
  // Whether the window (`name` in the log) still shows after the program drew `frames` more
  // frames, the pointer moving over it to have them drawn, with no closing of it logged past
  // `since` (a place in the log).
  bool stays_open(const std::string& title, const std::string& name, const std::string& window,
                  int frames, std::size_t since = 0) {
    const auto first = dump_of(title, [](const Json&) { return true; });
    if (!first) return false;
    const int last = (*first)["frame"].get<int>() + frames;
    for (int step = 0; step < 300; ++step) {
      session_->tool("xdotool", {"mousemove", "--window", window, std::to_string(60 + step % 40),
                                 std::to_string(80 + step % 30)});
      const auto d = session_->wait_dump(
          [&](const Json& d) { return !GuiSession::window(d, title) || d["frame"] >= last; },
          std::chrono::seconds(1));
      if (d)
        return GuiSession::window(*d, title) &&
               log().find("window closed: " + name, since) == std::string::npos;
    }
    return false;
  }
  // A stored row of the list file, stopped before its first byte.
  static Json stored_row(std::uint64_t id, const std::string& name, const fs::path& folder) {
    return Json{{"id", id},
                {"url", "https://dl.example/" + name},
                {"file_name", name},
                {"dest", (folder / name).string()},
                {"size", 4096},
                {"downloaded", 0},
                {"status", "Stopped"},
                {"category", "General"},
                {"description", ""},
                {"last_try", "Dec 10 08:05:00 2026"},
                {"error", nullptr},
                {"resumable", true},
                {"checksum", nullptr},
                {"added", "Dec 10 08:00:00 2026"},
                {"own_limit", nullptr},
                {"video", nullptr},
                {"torrent", nullptr},
                {"log", Json::array()}};
  }
  Json items() const {
    const Json list = Json::parse(read_or_empty(data() / "downloads.json"), nullptr, false);
    return list.is_object() ? list.value("items", Json::array()) : Json::array();
  }
  // The saved row with that file name once it fits; null when it never does.
  Json saved_row(const std::string& file, const std::function<bool(const Json&)>& fits) {
    Json found;
    jvr_test::until([&] {
      for (const Json& i : items())
        if (i.value("file_name", "") == file && fits(i)) {
          found = i;
          return true;
        }
      return false;
    });
    return found;
  }

  // The window's screenshot against its reference, once its frame settled. JVR_UPDATE_REFS=1
  // writes the reference from a window that had time to settle.
  ::testing::AssertionResult matches_shot(const std::string& shot_name, const fs::path& reference,
                                          const fs::path& keep) {
    return jvr_test::settles_on_reference(session_->dir() / shot_name, reference, keep);
  }
  // The client windows from the bottom of the window manager's stacking order to its top.
  std::vector<unsigned long> stacking() {
    const std::string out = session_->tool("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
    std::vector<unsigned long> ids;
    const std::regex id("0x[0-9a-fA-F]+");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), id); it != std::sregex_iterator();
         ++it)
      ids.push_back(std::stoul(it->str(), nullptr, 16));
    return ids;
  }

  static inline GuiSession* session_ = nullptr;
  jvr_test::TempDir home_;
  // A shell line run ahead of the program in its process ("ulimit -n 1024"), which the program
  // then takes over under the same process id.
  std::string shell_first_;
  std::unique_ptr<jvr_test::Child> program_;
  std::string window_;
};

}  // namespace program_test
