// Every control of the real program under Xvfb and openbox does what it shows, or is drawn
// disabled with its reason as hover text: driven by click, hover and the accessibility dump.
// And every control a window shows has a name of its own for screen readers.
#include <sys/stat.h>

#include <set>
#include <sstream>

#include "jvr_platform/makers_site.hpp"
#include "program_fixture.hpp"

namespace {

using namespace program_test;

const std::string kNoSite =
    "This build has no web site: its help is the README that comes with it, and a problem "
    "report goes to whoever gave you this build.";

class Controls : public ProgramTest {
 protected:
  fs::path opened_log() const { return home_ / "xdg-open.log"; }
  std::string opened() const { return read_or_empty(opened_log()); }
  // The program with an `xdg-open` that logs what it is handed.
  void start_shimmed() {
    const fs::path bin = home_ / "bin";
    fs::create_directories(bin);
    jvr_test::write_file(bin / "xdg-open",
                         "#!/bin/sh\necho \"$*\" >> '" + opened_log().string() + "'\nexit 0\n");
    ::chmod((bin / "xdg-open").c_str(), 0755);
    const char* path = std::getenv("PATH");
    start(Json{{"show_progress", false},
               {"clipboard_autostart", false},
               {"start_immediately", false},
               {"update_check", false}},
          Json::array(), Json::object(),
          {{"PATH", bin.string() + ":" + (path ? path : "/usr/bin:/bin")}});
  }
  void show(const std::string& name) { second_start_with({"/show", name}); }
  static GuiSession::Predicate control(const std::string& role, const std::string& label) {
    return [=](const Json& n) { return n["role"] == role && n["label"] == label; };
  }
  // The pointer on the node's middle.
  void point_at(const std::string& window, const Json& node) {
    const Json& r = node["rect"];
    session_->tool("xdotool", {"mousemove", "--window", window,
                               std::to_string(int((r[0].get<float>() + r[2].get<float>()) / 2)),
                               std::to_string(int((r[1].get<float>() + r[3].get<float>()) / 2))});
  }
  std::string seen() const { return read_or_empty(session_->dump_path()); }
};

// A control that needs the makers' site, in a build without one: drawn disabled, its hover
// text says why, and a click opens nothing and leaves its window as it was.
TEST_F(Controls, WithoutASiteEachControlThatNeedsOneSaysSo) {
  if (jvr_platform::makers_site()) GTEST_SKIP() << "this build has the makers' site";
  struct Case {
    const char* show;
    const char* window;
    const char* role;
    const char* label;
  };
  const Case cases[] = {
      {"options", "Skerry Download Manager Configuration", "button", "Help"},
      {"scheduler", "Scheduler", "button", "Help"},
      {"about", "About Skerry Download Manager", "link", "Home page"},
      {"about", "About Skerry Download Manager", "link", "Source code"},
      {"about", "About Skerry Download Manager", "link", "Licenses and credits"},
      {"about", "About Skerry Download Manager", "link", "Support Skerry Download Manager"},
  };
  ASSERT_NO_FATAL_FAILURE(start_shimmed());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.window) + ": " + c.label);
    show(c.show);
    const std::string id = focused_window(c.window);
    ASSERT_FALSE(id.empty()) << seen();
    const auto d = dump_of(c.window, [&](const Json& w) {
      return GuiSession::node(w, control(c.role, c.label)) != nullptr;
    });
    ASSERT_TRUE(d) << seen();
    const Json node =
        *GuiSession::node(*GuiSession::window(*d, c.window), control(c.role, c.label));
    EXPECT_EQ(node["enabled"], false);
    point_at(id, node);
    EXPECT_TRUE(dump_of(c.window, [](const Json& w) { return w["tooltip"] == kNoSite; })) << seen();
    session_->tool("xdotool", {"click", "1"});
    // The click is drawn, and the window is still there with nothing handed to the desktop.
    const auto after = dump_of(c.window, [](const Json&) { return true; });
    EXPECT_TRUE(after);
    EXPECT_EQ(opened(), "");
    key("Escape");
    ASSERT_TRUE(window_gone(c.window)) << seen();
  }
  close();
}

// Check for updates in a build without a feed: it says so, and offers neither a Retry nor the
// box that would check at every start.
TEST_F(Controls, WithoutAFeedCheckForUpdatesOffersNothingToAskAgain) {
  if (jvr_platform::makers_site()) GTEST_SKIP() << "this build has the makers' feed";
  const std::string kUpdates = "Check for updates";
  ASSERT_NO_FATAL_FAILURE(start_shimmed());
  show("updates");
  const auto d = dump_of(kUpdates, [](const Json& w) {
    return labelled(w, "Updates could not be checked: this build has no update feed");
  });
  ASSERT_TRUE(d) << seen();
  const Json& w = *GuiSession::window(*d, kUpdates);
  EXPECT_TRUE(GuiSession::node(w, control("button", "OK")));
  EXPECT_FALSE(GuiSession::node(w, control("button", "Retry")));
  EXPECT_FALSE(GuiSession::node(
      w, [](const Json& n) { return n["label"] == "Check for updates at every start"; }));
  close();
}

// The names a screen reader hears for a window's controls: none shared by two controls of one
// role, none missing on a box or list the user types or picks in.
std::vector<std::string> naming_faults(const Json& window) {
  std::vector<std::string> faults;
  std::set<std::pair<std::string, std::string>> names;
  const std::set<std::string> controls{"button",     "check box", "radio button",
                                       "text input", "combo box", "link"};
  GuiSession::node(window, [&](const Json& n) {
    const std::string role = n.value("role", "");
    if (!controls.contains(role) || n.value("hidden", false)) return false;
    const std::string label = n["label"].is_string() ? n["label"].get<std::string>() : "";
    if (label.empty() && (role == "text input" || role == "combo box"))
      faults.push_back(role + " with no name, value \"" + n.value("value", "") + "\"");
    else if (!label.empty() && !names.emplace(role, label).second)
      faults.push_back("two " + role + "s named \"" + label + "\"");
    return false;
  });
  return faults;
}

// Every page of Options and every window the Help and Downloads menus open, walked from the
// program's own dump: no two controls of a page share a role and a name, and every box has one.
TEST_F(Controls, EveryControlOnEveryPageHasANameOfItsOwn) {
  ASSERT_NO_FATAL_FAILURE(start_shimmed());
  std::vector<std::string> faults;
  const auto note = [&](const std::string& where, const Json& w) {
    for (const std::string& f : naming_faults(w))
      faults.push_back(where + ": " + f);
  };

  show("options");
  const std::string options = focused_window(kOptions);
  ASSERT_FALSE(options.empty()) << seen();
  const auto first = dump_of(kOptions, [](const Json& w) {
    return GuiSession::node(w, [](const Json& n) { return n["role"] == "tab"; }) != nullptr;
  });
  ASSERT_TRUE(first);
  std::vector<std::string> tabs;
  GuiSession::node(*GuiSession::window(*first, kOptions), [&](const Json& n) {
    if (n["role"] == "tab") tabs.push_back(n["label"].get<std::string>());
    return false;
  });
  EXPECT_GE(tabs.size(), 12u);
  for (const std::string& tab : tabs) {
    SCOPED_TRACE(tab);
    std::optional<Json> page;
    for (int attempt = 0; attempt < 5 && !page; ++attempt) {
      click_node(kOptions, options, control("tab", tab));
      page = dump_of(kOptions, [&](const Json& w) {
        const Json* t = GuiSession::node(w, control("tab", tab));
        return t && (*t)["selected"] == true;
      });
    }
    ASSERT_TRUE(page) << seen();
    // The page drawn with its tab chosen: a frame later than the one that chose it.
    const int frame = (*page)["frame"].get<int>();
    const auto settled = session_->wait_dump([&](const Json& d) {
      return d["frame"].get<int>() > frame && GuiSession::window(d, kOptions);
    });
    ASSERT_TRUE(settled);
    note("Options, " + tab, *GuiSession::window(*settled, kOptions));
  }
  key("Escape");
  ASSERT_TRUE(window_gone(kOptions));

  struct Window {
    const char* show;
    const char* title;
  };
  const Window windows[] = {
      {"batch", "Batch download"},
      {"scheduler", "Scheduler"},
      {"about", "About Skerry Download Manager"},
      {"shortcuts", "Keyboard shortcuts"},
      {"tell-friend", "Tell a friend"},
      {"addurl", "Enter new address to download"},
  };
  for (const Window& w : windows) {
    SCOPED_TRACE(w.title);
    show(w.show);
    ASSERT_FALSE(focused_window(w.title).empty()) << seen();
    const auto d = dump_of(w.title, [](const Json& win) { return win["nodes"].size() > 1; });
    ASSERT_TRUE(d);
    note(w.title, *GuiSession::window(*d, w.title));
    key("Escape");
    ASSERT_TRUE(window_gone(w.title)) << seen();
  }
  std::ostringstream all;
  for (const std::string& f : faults)
    all << "\n  " << f;
  EXPECT_TRUE(faults.empty()) << all.str();
  close();
}

// The Shortcuts window shows each description whole: a long one wraps onto the next line and
// the rows below move down, inside the window.
TEST_F(Controls, EveryShortcutsDescriptionShowsWhole) {
  ASSERT_NO_FATAL_FAILURE(start_shimmed());
  const std::string kShortcuts = "Keyboard shortcuts";
  const std::string kLong =
      "Download the links in the clipboard (Add batch download from clipboard)";
  show("shortcuts");
  const std::string id = focused_window(kShortcuts);
  ASSERT_FALSE(id.empty()) << seen();
  const auto d = dump_of(kShortcuts, [&](const Json& w) { return labelled(w, kLong); });
  ASSERT_TRUE(d) << seen();
  const Json& w = *GuiSession::window(*d, kShortcuts);
  const Json& r =
      (*GuiSession::node(w, [&](const Json& n) { return n["label"] == kLong; }))["rect"];
  EXPECT_GE(r[3].get<float>() - r[1].get<float>(), 2 * 13.f) << "wrapped onto a second line";
  const Json* ok = GuiSession::node(w, control("button", "OK"));
  ASSERT_TRUE(ok);
  EXPECT_LE((*ok)["rect"][3].get<float>(), float(geometry(id).height));
  close();
}

}  // namespace
