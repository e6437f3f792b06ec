// The options window's General and Connection pages in the real program under Xvfb and openbox:
// the shortcut recorder, the edited shortcut held while the window is open, the recorded one
// showing and hiding the main window after OK, the startup box writing the autostart entry, and
// the connection numbers and DNS choice reaching the list file through OK.
#include "program_fixture.hpp"
// Xlib after the fixture and gtest: its macros (None, Bool) clash with their names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using namespace program_test;

using program_test::kMenu0;
using program_test::kOptions;
const std::string kBox = "Shortcut to show or hide window";

// Another X client that holds Ctrl+Alt+K, as a program of the desktop would.
class Holder {
 public:
  explicit Holder(const std::string& display) : d_(XOpenDisplay(display.c_str())) {}
  ~Holder() {
    if (d_) XCloseDisplay(d_);
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  bool grab() {
    if (!d_) return false;
    XGrabKey(d_, XKeysymToKeycode(d_, XK_k), ControlMask | Mod1Mask, DefaultRootWindow(d_), True,
             GrabModeAsync, GrabModeAsync);
    XSync(d_, False);
    return true;
  }

 private:
  Display* d_;
};

class GeneralPage : public ProgramTest {
 protected:
  void start_with(Json settings) {
    settings["show_progress"] = false;
    settings["clipboard_autostart"] = false;
    start(std::move(settings));
  }
  // Downloads ▸ Options from the main window's keyboard; the window, given the keyboard.
  std::string open_options() {
    for (int attempt = 0; attempt < 3; ++attempt) {
      session_->tool("xdotool", {"windowactivate", "--sync", window_});
      key("alt+d");
      if (!dump_of(kMenu0, [](const Json& w) { return labelled(w, "Options"); })) continue;
      key("o");
      const std::string id = focused_window(kOptions);
      if (!id.empty()) return id;
    }
    return {};
  }
  static const Json* box(const Json& w) {
    return GuiSession::node(
        w, [](const Json& n) { return n["role"] == "button" && n["label"] == kBox; });
  }
  static bool box_shows(const Json& w, const std::string& part) {
    const Json* b = box(w);
    return b && b->value("value", std::string()).find(part) != std::string::npos;
  }
  // Clicks the shortcut box until it records.
  bool start_recording(const std::string& options) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (!click_node(kOptions, options, [](const Json& n) { return n["label"] == kBox; }))
        return false;
      if (dump_of(kOptions, [](const Json& w) { return box_shows(w, "Press keys..."); }))
        return true;
    }
    return false;
  }
  Json saved_settings() const {
    const Json list = Json::parse(read_or_empty(data() / "downloads.json"), nullptr, false);
    return list.is_object() ? list.value("settings", Json::object()) : Json::object();
  }
  bool main_shown() {
    return !session_->find_window({"--onlyvisible", "--name", "^" + kTitle + "$"}).empty();
  }
};

TEST_F(GeneralPage, TheRecorderKeepsShortcutsAndTheRecordedOneHidesTheWindowAfterOk) {
  Holder other(session_->display());
  ASSERT_TRUE(other.grab());
  start_with(Json{{"show_hide_hotkey", "Ctrl+Alt+K"}});
  const std::string options = open_options();
  ASSERT_FALSE(options.empty()) << log();
  // Another client holds the stored shortcut.
  ASSERT_TRUE(dump_of(kOptions, [](const Json& w) {
    return labelled(w, "This shortcut is already in use") && box_shows(w, "Ctrl+Alt+K");
  })) << read_or_empty(session_->dump_path());

  // An editing key with Ctrl alone is no shortcut: recording goes on and takes the next one.
  ASSERT_TRUE(start_recording(options));
  key("ctrl+c");
  key("ctrl+shift+c");
  ASSERT_TRUE(dump_of(kOptions, [](const Json& w) {
    return box_shows(w, "Ctrl+Shift+C") && !labelled(w, "This shortcut is already in use");
  })) << "the warning clears once a free shortcut is held";

  // Escape ends recording and leaves the window open.
  ASSERT_TRUE(start_recording(options));
  key("Escape");
  ASSERT_TRUE(dump_of(kOptions, [](const Json& w) { return box_shows(w, "Ctrl+Shift+C"); }));

  ASSERT_TRUE(start_recording(options));
  key("super+shift+s");
  ASSERT_TRUE(dump_of(kOptions, [](const Json& w) { return box_shows(w, "Shift+Super+S"); }));
  key("Return");
  ASSERT_TRUE(window_gone(kOptions));
  ASSERT_TRUE(jvr_test::until([&] {
    return saved_settings().value("show_hide_hotkey", std::string()) == "Shift+Cmd+S";
  })) << saved_settings().dump();

  // The new shortcut is the one the program holds: it hides the main window when that window
  // has the keyboard (and shows it otherwise).
  bool hidden = false;
  for (int attempt = 0; attempt < 5 && !hidden; ++attempt) {
    if (focused_window(kTitle).empty()) continue;
    session_->tool("xdotool", {"key", "super+shift+s"});
    hidden = jvr_test::until([&] { return !main_shown(); }, std::chrono::seconds(30));
  }
  EXPECT_TRUE(hidden) << log();
  close();
}

TEST_F(GeneralPage, TheStartupBoxWritesTheAutostartEntryOnOk) {
  start_with(Json{{"launch_on_startup", false}});
  const fs::path entry = home_ / "config" / "autostart" / "SkerryDownloadManager.desktop";
  const std::string options = open_options();
  ASSERT_FALSE(options.empty()) << log();
  const std::string label = "Launch Skerry Download Manager on startup";
  bool ticked = false;
  for (int attempt = 0; attempt < 5 && !ticked; ++attempt) {
    ASSERT_TRUE(click_node(kOptions, options, [&](const Json& n) {
      return n["role"] == "check box" && n["label"] == label;
    }));
    ticked = dump_of(kOptions, [&](const Json& w) {
               return GuiSession::node(
                   w, [&](const Json& n) { return n["label"] == label && n["selected"] == true; });
             }).has_value();
  }
  ASSERT_TRUE(ticked);
  EXPECT_FALSE(fs::exists(entry)) << "nothing is written before OK";
  key("Return");
  ASSERT_TRUE(window_gone(kOptions));
  ASSERT_TRUE(jvr_test::until([&] { return fs::exists(entry); })) << log();
  EXPECT_NE(read_or_empty(entry).find("skerrydownloadmanager"), std::string::npos)
      << read_or_empty(entry);
  EXPECT_TRUE(jvr_test::until([&] { return saved_settings().value("launch_on_startup", false); }));
  close();
}

TEST_F(GeneralPage, TurningManyConnectionsOffCapsTheNumbersAndANewExceptionAndTheDnsPickAreStored) {
  start_with(Json{{"many_connections", true},
                  {"max_connections", 100},
                  {"conn_exceptions",
                   Json::array({Json::array({"a.example", 64}), Json::array({"b.example", 4})})},
                  {"dns_mode", 0},
                  {"dns_provider", "quad9"}});
  const std::string options = open_options();
  ASSERT_FALSE(options.empty()) << log();
  bool chosen = false;
  for (int attempt = 0; attempt < 5 && !chosen; ++attempt) {
    ASSERT_TRUE(click_node(kOptions, options, [](const Json& n) {
      return n["role"] == "tab" && n["label"] == "Connection";
    }));
    chosen = dump_of(kOptions, [](const Json& w) {
               return labelled(w, "Allow more than 32 connections");
             }).has_value();
  }
  ASSERT_TRUE(chosen);
  const std::string many = "Allow more than 32 connections";
  bool off = false;
  for (int attempt = 0; attempt < 5 && !off; ++attempt) {
    ASSERT_TRUE(click_node(kOptions, options, [&](const Json& n) { return n["label"] == many; }));
    off = dump_of(kOptions, [&](const Json& w) {
            return GuiSession::node(
                w, [&](const Json& n) { return n["label"] == many && n["selected"] == false; });
          }).has_value();
  }
  ASSERT_TRUE(off);
  // A new exception, its host trimmed.
  const std::string made = "New exception";
  bool opened = false;
  for (int attempt = 0; attempt < 5 && !opened; ++attempt) {
    ASSERT_TRUE(click_node(kOptions, options, [](const Json& n) {
      return n["role"] == "button" && n["label"] == "New";
    }));
    opened = dump_of(made, [](const Json&) { return true; }).has_value();
  }
  ASSERT_TRUE(opened);
  const std::string dialog = focused_window(made);
  ASSERT_FALSE(dialog.empty());
  bool typed = false;
  for (int attempt = 0; attempt < 5 && !typed; ++attempt) {
    ASSERT_TRUE(click_node(made, dialog, [](const Json& n) {
      return n["role"] == "text input" && n["rect"][0].get<float>() < 150;
    }));
    session_->tool("xdotool", {"type", "--delay", "50", " c.example "});
    typed = dump_of(made, [](const Json& w) {
              return GuiSession::node(w, [](const Json& n) { return n["value"] == " c.example "; });
            }).has_value();
  }
  ASSERT_TRUE(typed);
  key("Return");
  ASSERT_TRUE(window_gone(made));
  // The DNS list takes the keys once clicked; its popup closes without a choice, and Down picks
  // the first preset.
  ASSERT_FALSE(focused_window(kOptions).empty());
  bool popup = false;
  for (int attempt = 0; attempt < 5 && !popup; ++attempt) {
    ASSERT_TRUE(click_node(kOptions, options, [](const Json& n) {
      return n["role"] == "combo box" && n["value"] == "The system's DNS";
    }));
    popup = dump_of(kMenu0, [](const Json&) { return true; }).has_value();
  }
  ASSERT_TRUE(popup);
  key("Escape");
  ASSERT_TRUE(window_gone(kMenu0));
  key("Down");
  ASSERT_TRUE(dump_of(kOptions, [](const Json& w) {
    return GuiSession::node(
        w, [](const Json& n) { return n["role"] == "combo box" && n["value"] == "Cloudflare"; });
  }));
  // A picked DNS opens its settings, which OK keeps as they are.
  const std::string dns = focused_window("DNS settings");
  ASSERT_FALSE(dns.empty()) << log();
  key("Return");
  ASSERT_TRUE(window_gone("DNS settings"));
  ASSERT_FALSE(focused_window(kOptions).empty());
  key("Return");
  ASSERT_TRUE(window_gone(kOptions));
  EXPECT_TRUE(jvr_test::until([&] {
    const Json s = saved_settings();
    return s.value("max_connections", 0) == 32 && s.value("many_connections", true) == false &&
           s.value("conn_exceptions", Json()) ==
               Json::array({Json::array({"a.example", 32}), Json::array({"b.example", 4}),
                            Json::array({"c.example", 1})}) &&
           s.value("dns_mode", 0) == 3 && s.value("dns_provider", std::string()) == "cloudflare";
  })) << saved_settings().dump();
  close();
}

}  // namespace
