// The options window in the real program under Xvfb and openbox: opened from the Downloads
// menu, its tabs, its picture, its edits reaching the list file through OK and a snooze that
// ended while it was open, the category preview that Escape undoes, and the Sounds page with
// its picker and player.
#include <sys/stat.h>
#include <sys/xattr.h>

#include <chrono>
#include <cmath>
#include <optional>

#include "jvr_test/http_server.hpp"
#include "program_fixture.hpp"

namespace {

using namespace program_test;

using program_test::kMenu0;
using program_test::kOptions;

std::int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Half a second of a 440 Hz tone, 16-bit mono at 44,100 samples a second.
void write_tone(const fs::path& path) {
  constexpr std::uint32_t kRate = 44100, kSamples = kRate / 2;
  std::string bytes;
  const auto put = [&](std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i)
      bytes += char((v >> (8 * i)) & 0xff);
  };
  bytes += "RIFF";
  put(36 + kSamples * 2, 4);
  bytes += "WAVEfmt ";
  put(16, 4);
  put(1, 2);
  put(1, 2);
  put(kRate, 4);
  put(kRate * 2, 4);
  put(2, 2);
  put(16, 2);
  bytes += "data";
  put(kSamples * 2, 4);
  for (std::uint32_t i = 0; i < kSamples; ++i)
    put(std::uint16_t(std::int16_t(8000 * std::sin(2 * 3.14159265 * 440 * i / kRate))), 2);
  jvr_test::write_file(path, bytes);
}

class OptionsWindow : public ProgramTest {
 protected:
  fs::path bin() const { return home_ / "bin"; }
  // A program on the test's PATH that runs the script.
  void shim(const std::string& name, const std::string& script) {
    fs::create_directories(bin());
    jvr_test::write_file(bin() / name, "#!/bin/sh\n" + script);
    ::chmod((bin() / name).c_str(), 0755);
  }
  // `only_shims`: the PATH holds the shims alone. Another language than English is Arabic, laid
  // out right to left by the test build even while its catalog does not ship.
  void start_with_path(Json settings, bool only_shims = false, const std::string& language = "en") {
    settings["show_progress"] = false;
    settings["clipboard_autostart"] = false;
    write_list(std::move(settings));
    if (language != "en") {
      Json list = saved();
      list["settings"]["language"] = language;
      std::ofstream(data() / "downloads.json") << list.dump();
    }
    auto with = env();
    const char* path = std::getenv("PATH");
    with["PATH"] =
        only_shims ? bin().string() : bin().string() + ":" + (path ? path : "/usr/bin:/bin");
    if (language != "en") with["JVR_TEST_MIRROR"] = "1";
    program_ = session_->start(JVR_APP_PROGRAM, {}, with);
    ASSERT_TRUE(log_has("first frame drawn, ")) << log();
    window_ = session_->find_window({"--onlyvisible", "--name", "^" + kTitle + "$"});
    ASSERT_FALSE(window_.empty());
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
  static const Json* node_of(const Json& w, const std::string& role, const std::string& label) {
    return GuiSession::node(
        w, [&](const Json& n) { return n["role"] == role && n["label"] == label; });
  }
  // Clicks the tab until it is the selected one.
  bool choose_tab(const std::string& window, const std::string& label) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (!click_node(kOptions, window,
                      [&](const Json& n) { return n["role"] == "tab" && n["label"] == label; }))
        return false;
      if (dump_of(kOptions, [&](const Json& w) {
            const Json* t = node_of(w, "tab", label);
            return t && (*t)["selected"] == true;
          }))
        return true;
    }
    return false;
  }
  // Clicks the button until `effect` holds of the dump.
  bool press(const std::string& title, const std::string& window, const std::string& label,
             const GuiSession::Predicate& effect) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (!click_node(title, window, [&](const Json& n) {
            return n["role"] == "button" && n["label"] == label && n["enabled"] == true;
          }))
        return false;
      if (session_->wait_dump(effect)) return true;
    }
    return false;
  }
  // The main window's toolbar button, clicked once wherever the focus is.
  bool click_toolbar(const std::string& label) {
    return click_node(kTitle, window_, [&](const Json& n) {
      return n["role"] == "button" && n["label"] == label && n["rect"][1].get<float>() < 100;
    });
  }
  Json saved() const {
    return Json::parse(read_or_empty(data() / "downloads.json"), nullptr, false);
  }
  bool saved_fits(const std::function<bool(const Json&)>& fits) const {
    return jvr_test::until([&] {
      const Json list = saved();
      return list.is_object() && fits(list);
    });
  }
};

TEST_F(OptionsWindow, OpensOnGeneralAndItsEditMergesWithASnoozeThatEndedMeanwhile) {
  // The snooze ends while the window is open; OK must not bring it back.
  const std::int64_t until = unix_now() + 45;
  start_with_path(Json{{"complete_snoozed_until", until}});
  const std::string options = open_options();
  ASSERT_FALSE(options.empty()) << log();
  const Geometry g = geometry(options);
  EXPECT_EQ(g.width, 430);
  EXPECT_EQ(g.height, 506);
  ASSERT_TRUE(dump_of(kOptions, [](const Json& w) {
    int tabs = 0;
    GuiSession::node(w, [&](const Json& n) {
      tabs += n["role"] == "tab";
      return false;
    });
    const Json* general = node_of(w, "tab", "General");
    return tabs == 12 && general && (*general)["selected"] == true;
  })) << "both rows with General selected";
  EXPECT_TRUE(matches_shot("shot-Skerry_Download_Manager_Configuration.png",
                           fs::path(OPTIONS_REFS) / "options-general.png", OPTIONS_KEEP));

  ASSERT_TRUE(choose_tab(options, "Downloads"));
  ASSERT_TRUE(dump_of(kOptions, [](const Json& w) { return labelled(w, "Resume now"); }))
      << "the snooze line shows while snoozed";
  // The duplicate list takes the keys once clicked; its popup closes without a choice.
  ASSERT_TRUE(click_node(kOptions, options, [](const Json& n) {
    return n["role"] == "combo box" && n["value"] == "Show a dialog and ask what to do.";
  }));
  ASSERT_TRUE(dump_of(kMenu0, [](const Json&) { return true; }));
  key("Escape");
  ASSERT_TRUE(window_gone(kMenu0));
  key("Down");
  ASSERT_TRUE(dump_of(kOptions, [](const Json& w) {
    return GuiSession::node(w, [](const Json& n) {
      return n["role"] == "combo box" &&
             n["value"] == "Add the duplicate with a numbered file name";
    });
  }));
  ASSERT_TRUE(log_has("download complete: the snooze is over")) << log();
  ASSERT_TRUE(dump_of(kOptions, [](const Json& w) { return !labelled(w, "Resume now"); }))
      << "the page follows the controller's snooze";
  key("Return");
  ASSERT_TRUE(window_gone(kOptions));
  EXPECT_TRUE(saved_fits([](const Json& l) {
    const Json s = l.value("settings", Json::object());
    return s.value("duplicate_action", 0) == 1 &&
           s.value("complete_snoozed_until", Json()).is_null();
  })) << saved().dump();
  close();
}

TEST_F(OptionsWindow, RightToLeftMirrorsTheWindowAndArrowRightGoesToThePreviousTab) {
  start_with_path(Json::object(), false, "ar");
  second_start_with({"/show", "options:file-types"});
  // The window's title may be translated: it is the one with the tabs. ArrowRight on the
  // focused tab goes to the page before it, File types to General, whose tab lies right of it.
  const auto tabs_of = [](const Json& d) -> std::vector<Json> {
    std::vector<Json> tabs;
    for (const Json& w : d.value("windows", Json::array()))
      GuiSession::node(w, [&](const Json& n) {
        if (n["role"] == "tab") tabs.push_back(n);
        return false;
      });
    return tabs;
  };
  const auto selected = [&](const Json& d) -> std::optional<Json> {
    const std::vector<Json> tabs = tabs_of(d);
    for (const Json& t : tabs)
      if (tabs.size() == 12 && t["selected"] == true) return t;
    return std::nullopt;
  };
  const auto before = session_->wait_dump([&](const Json& d) { return selected(d).has_value(); });
  ASSERT_TRUE(before);
  const Json was = *selected(*before);
  EXPECT_TRUE(matches_shot("shot-Skerry_Download_Manager_Configuration.png",
                           fs::path(OPTIONS_REFS) / "options-file-types-rtl.png", OPTIONS_KEEP));
  key("Tab");
  key("Right");
  EXPECT_TRUE(session_->wait_dump([&](const Json& d) {
    const auto now = selected(d);
    return now && (*now)["label"] != was["label"] &&
           (*now)["rect"][0].get<float>() > was["rect"][0].get<float>();
  })) << "the previous tab, right of File types";
  close();
}

TEST_F(OptionsWindow, ACategoryAddedInSaveToIsPreviewedAndGoneAfterEscape) {
  start_with_path(Json::object());
  const std::string options = open_options();
  ASSERT_FALSE(options.empty()) << log();
  ASSERT_TRUE(choose_tab(options, "Save to"));
  ASSERT_TRUE(press(kOptions, options, "New",
                    [](const Json& d) { return GuiSession::window(d, "Add category"); }));
  ASSERT_FALSE(focused_window("Add category").empty());
  session_->tool("xdotool", {"type", "--delay", "50", "Boxes"});
  ASSERT_TRUE(dump_of("Add category", [](const Json& w) {
    return GuiSession::node(w, [](const Json& n) { return n["value"] == "Boxes"; });
  }));
  key("Return");
  ASSERT_TRUE(window_gone("Add category"));
  // The page selects the new category, and the main window's tree previews it.
  ASSERT_TRUE(dump_of(kOptions, [](const Json& w) {
    return GuiSession::node(
        w, [](const Json& n) { return n["role"] == "combo box" && n["value"] == "Boxes"; });
  }));
  ASSERT_TRUE(dump_of(kTitle, [](const Json& w) { return labelled(w, "Boxes"); }));
  ASSERT_FALSE(focused_window(kOptions).empty());
  key("Escape");
  ASSERT_TRUE(window_gone(kOptions));
  EXPECT_TRUE(dump_of(kTitle, [](const Json& w) { return !labelled(w, "Boxes"); }));
  close();
  const Json list = saved();
  ASSERT_TRUE(list.is_object());
  EXPECT_TRUE(list["settings"].value("custom_categories", Json::array()).empty()) << list.dump();
}

TEST_F(OptionsWindow, PickedSoundsPlayAndTheSmallWindowsWriteTheirLists) {
  const fs::path wav = home_ / "t.wav";
  write_tone(wav);
  const fs::path played = home_ / "played.log";
  // The picker answers with the file; the player writes down what it was given. The PATH holds
  // nothing else, so no 7-Zip is found either.
  const fs::path answer = home_ / "picked.txt";
  jvr_test::write_file(answer, wav.string() + "\n");
  // Shell built-ins only: the PATH holds no other program.
  shim("zenity", "read -r picked < '" + answer.string() + "'\necho \"$picked\"\n");
  shim("paplay", "echo \"$1\" >> '" + played.string() + "'\n");
  start_with_path(Json{{"video_panel_sites", "alpha"}}, true);
  const std::string options = open_options();
  ASSERT_FALSE(options.empty()) << log();

  ASSERT_TRUE(choose_tab(options, "Archives"));
  EXPECT_TRUE(dump_of(kOptions, [](const Json& w) {
    const Json* box = GuiSession::node(w, [](const Json& n) {
      return n["role"] == "check box" &&
             n["label"].get<std::string>().starts_with("Extract in place with Mossbrook (");
    });
    return box && (*box)["enabled"] == false;
  })) << "the Mossbrook box is disabled without Mossbrook";
  EXPECT_TRUE(session_->wait_dump([](const Json& d) {
    const Json* w = GuiSession::window(d, kOptions);
    return w && w->dump().find("need 7-Zip (") != std::string::npos;
  })) << "the caution sentence without 7-Zip";

  ASSERT_TRUE(choose_tab(options, "Sounds"));
  ASSERT_TRUE(click_node(kOptions, options, [](const Json& n) {
    return n["role"] == "list box option" && n.dump().find("Download failed") != std::string::npos;
  }));
  ASSERT_TRUE(press(kOptions, options, "Browse...", [](const Json& d) {
    const Json* w = GuiSession::window(d, kOptions);
    return w && w->dump().find("t.wav") != std::string::npos;
  })) << log();
  const auto played_it = [&] {
    return read_or_empty(played).find(wav.string()) != std::string::npos;
  };
  for (int attempt = 0; attempt < 5 && !played_it(); ++attempt) {
    ASSERT_TRUE(click_node(kOptions, options, [](const Json& n) {
      return n["role"] == "button" && n["label"] == "Play" && n["enabled"] == true;
    }));
    jvr_test::until(played_it);
  }
  ASSERT_TRUE(played_it()) << "the player was given the sound file";

  // The browsers' panels take the new site patterns of a file; the addresses their lines.
  const fs::path sites = home_ / "sites.txt";
  jvr_test::write_file(sites, "alpha Beta beta x/y\n");
  jvr_test::write_file(answer, sites.string() + "\n");
  second_start_with({"/show", "options:panels"});
  const std::string panels = focused_window("Download panels");
  ASSERT_FALSE(panels.empty()) << log();
  ASSERT_TRUE(press("Download panels", panels, "Import...", [](const Json& d) {
    const Json* w = GuiSession::window(d, "Download panels");
    return w && labelled(*w, "2 sites added from the file.");
  }));
  ASSERT_TRUE(press("Download panels", panels, "OK",
                    [](const Json& d) { return !GuiSession::window(d, "Download panels"); }));
  second_start_with({"/show", "options:addresses"});
  const std::string addresses = focused_window("Addresses left to the browser");
  ASSERT_FALSE(addresses.empty()) << log();
  ASSERT_TRUE(click_node("Addresses left to the browser", addresses,
                         [](const Json& n) { return n["role"] == "text input"; }));
  session_->tool("xdotool", {"type", "--delay", "50", "a"});
  key("Return");
  key("Return");
  session_->tool("xdotool", {"type", "--delay", "50", " b "});
  // The keys reach the box before the click on OK, which comes after them.
  ASSERT_TRUE(press("Addresses left to the browser", addresses, "OK", [](const Json& d) {
    return !GuiSession::window(d, "Addresses left to the browser");
  }));

  // The progress window starts from the edited copy's switch, off here; ticked, OK keeps it.
  second_start_with({"/show", "options:progress"});
  const std::string kProgress = "Download progress dialog";
  const std::string progress = focused_window(kProgress);
  ASSERT_FALSE(progress.empty()) << log();
  const std::string show_it = "Show download progress dialog when a download starts";
  const auto ticked = [&](bool on) {
    return dump_of(kProgress,
                   [&](const Json& w) {
                     return GuiSession::node(w, [&](const Json& n) {
                       return n["role"] == "check box" && n["label"] == show_it &&
                              n["selected"] == on;
                     });
                   })
        .has_value();
  };
  ASSERT_TRUE(ticked(false));
  bool on = false;
  for (int attempt = 0; attempt < 5 && !on; ++attempt) {
    ASSERT_TRUE(click_node(kProgress, progress, [&](const Json& n) {
      return n["role"] == "check box" && n["label"] == show_it;
    }));
    on = ticked(true);
  }
  ASSERT_TRUE(on);
  ASSERT_TRUE(press(kProgress, progress, "OK",
                    [&](const Json& d) { return !GuiSession::window(d, kProgress); }));

  // Enter would press the focused Play again: OK is clicked, in the window given the keyboard.
  ASSERT_FALSE(focused_window(kOptions).empty());
  ASSERT_TRUE(press(kOptions, options, "OK",
                    [](const Json& d) { return !GuiSession::window(d, kOptions); }));
  EXPECT_TRUE(saved_fits([&](const Json& l) {
    const Json s = l.value("settings", Json::object());
    const Json& saved_sounds = s.value("sounds", Json());
    return saved_sounds.is_array() && saved_sounds.size() == 4 &&
           saved_sounds[1] == Json::array({true, wav.string()}) &&
           s.value("video_panel_sites", "") == "alpha Beta x/y" &&
           s.value("show_progress", false) == true &&
           s.value("excluded_addresses", Json()) == Json::array({"a", "b"});
  })) << saved().dump();
  close();
}

TEST_F(OptionsWindow, UnmarkedDownloadsCarryNoOriginOnceConfirmed) {
  jvr_test::HttpServer server;
  jvr_test::FileResource file;
  file.body = jvr_test::Body::pattern(4096);
  server.on_file("/plain.bin", file);
  start_with_path(Json::object());
  const std::string options = open_options();
  ASSERT_FALSE(options.empty()) << log();
  ASSERT_TRUE(choose_tab(options, "Save to"));
  const auto mark_is = [&](bool on) {
    return [on](const Json& d) {
      const Json* w = GuiSession::window(d, kOptions);
      const Json* box =
          w ? node_of(*w, "check box", "Mark downloaded files as coming from the internet")
            : nullptr;
      return box && (*box)["selected"] == on;
    };
  };
  ASSERT_TRUE(session_->wait_dump(mark_is(true)));
  // A click the window manager swallowed is clicked again.
  bool unticked = false;
  for (int attempt = 0; attempt < 5 && !unticked; ++attempt) {
    ASSERT_TRUE(click_node(kOptions, options, [](const Json& n) {
      return n["role"] == "check box" &&
             n["label"] == "Mark downloaded files as coming from the internet";
    }));
    unticked = session_->wait_dump(mark_is(false)).has_value();
  }
  ASSERT_TRUE(unticked);
  ASSERT_TRUE(press(kOptions, options, "OK",
                    [](const Json& d) { return !GuiSession::window(d, kOptions); }));

  second_start(server.url("/plain.bin"));
  ASSERT_FALSE(focused_window("Download File Info").empty()) << log();
  key("Return");
  const Json row =
      saved_row("plain.bin", [](const Json& r) { return r.value("status", "") == "Complete"; });
  ASSERT_TRUE(row.is_object()) << items().dump();
  const std::string dest = row.value("dest", "");
  char value[512];
  EXPECT_LT(::getxattr(dest.c_str(), "user.xdg.origin.url", value, sizeof value), 0)
      << dest << " is marked";
  close();
}

// The window a click on the toolbar opens stays open, and a click on the toolbar counts while
// a dialog has the focus.
TEST_F(OptionsWindow, TheToolbarOpensOptionsForGoodAndTakesAClickWhileItHasTheFocus) {
  start_with_path(Json::object());
  ASSERT_FALSE(focused_window(kTitle).empty());
  ASSERT_TRUE(click_toolbar("Options"));
  const std::string options =
      session_->find_window({"--onlyvisible", "--name", "^" + kOptions + "$"});
  ASSERT_FALSE(options.empty()) << log();
  EXPECT_TRUE(stays_open(kOptions, "options", options, 60)) << log();

  ASSERT_FALSE(focused_window(kOptions).empty()) << log();
  // Add URL is the first button, clear of the options window.
  ASSERT_TRUE(click_toolbar("Add URL"));
  EXPECT_TRUE(dump_of("Enter new address to download", [](const Json&) { return true; })) << log();
  close();
}

}  // namespace
