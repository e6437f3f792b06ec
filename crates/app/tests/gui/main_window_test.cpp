// The main window of the real program under Xvfb and openbox: its title, panes and notices as
// screen readers see them, its screenshots, and what its keys and splitter leave in the list
// file.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "jvr_platform/makers_site.hpp"
#include "jvr_test/gui_session.hpp"
#include "jvr_test/http_server.hpp"
#include "jvr_test/temp_dir.hpp"
#include "titles.hpp"

namespace {

namespace fs = std::filesystem;
using jvr_test::GuiSession;
using Json = GuiSession::Json;
using namespace std::chrono_literals;

using program_test::kTitle;
// The first level of every popup menu, the menu bar's included.
using program_test::kMenu0;
// The window as the list file keeps it: x, y, width, height.
const Json kWindow = Json::array({20, 20, 900, 560});

using jvr_test::read_or_empty;

using jvr_test::until;

Json item(std::uint64_t id, const std::string& name, const std::string& status,
          const std::string& category, const fs::path& folder) {
  const bool done = status == "Complete";
  return Json{{"id", id},
              {"url", "http://127.0.0.1:9/" + name},
              {"file_name", name},
              {"dest", (folder / name).string()},
              {"size", 4096},
              {"downloaded", done ? 4096 : 1024},
              {"status", status},
              {"category", category},
              {"description", ""},
              {"last_try", "Dec 10 08:05:00 2026"},
              {"error", status == "Error" ? Json("the server refused the request") : Json()},
              {"resumable", nullptr},
              {"checksum", nullptr},
              {"added", "Dec 10 08:00:00 2026"},
              {"own_limit", nullptr},
              {"video", nullptr},
              {"torrent", nullptr},
              {"log", Json::array()}};
}

// Complete and Stopped in Documents, Error in Music.
Json three_downloads(const fs::path& folder) {
  return Json::array({item(1, "done.bin", "Complete", "Documents", folder),
                      item(2, "stopped.bin", "Stopped", "Documents", folder),
                      item(3, "failed.bin", "Error", "Music", folder)});
}

Json two_done_one_stopped(const fs::path& folder) {
  return Json::array({item(1, "a.pdf", "Complete", "Documents", folder),
                      item(2, "b.pdf", "Complete", "Documents", folder),
                      item(3, "c.bin", "Stopped", "Documents", folder)});
}

// A private session bus for one test, and what the program's launcher entry sends on it.
class LauncherListener {
 public:
  struct Update {
    std::string path;
    std::string app_uri;
    double progress = -1;
    bool progress_visible = false;
    std::int64_t count = -1;
    bool count_visible = false;
    bool operator==(const Update&) const = default;
  };

  LauncherListener()
      : daemon_(jvr_test::find_tool("dbus-daemon"), {"--session", "--print-address", "--nofork"}),
        context_(g_main_context_new()) {
    address_ = daemon_.read_line(60s).value_or("");
    if (address_.empty()) return;
    g_main_context_push_thread_default(context_);
    GError* error = nullptr;
    bus_ = g_dbus_connection_new_for_address_sync(
        address_.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (error) g_error_free(error);
    if (bus_)
      subscription_ = g_dbus_connection_signal_subscribe(
          bus_, nullptr, "com.canonical.Unity.LauncherEntry", "Update", nullptr, nullptr,
          G_DBUS_SIGNAL_FLAGS_NONE, &LauncherListener::heard, this, nullptr);
    g_main_context_pop_thread_default(context_);
  }
  ~LauncherListener() {
    if (bus_) {
      g_dbus_connection_signal_unsubscribe(bus_, subscription_);
      g_object_unref(bus_);
    }
    // Callbacks still queued are dropped with the context.
    while (g_main_context_iteration(context_, FALSE)) {
    }
    g_main_context_unref(context_);
  }
  LauncherListener(const LauncherListener&) = delete;
  LauncherListener& operator=(const LauncherListener&) = delete;

  // Empty when the bus did not start.
  const std::string& address() const { return address_; }
  bool listening() const { return bus_ != nullptr; }
  // True once an update from the `from`th on fits.
  bool wait_for(const std::function<bool(const Update&)>& fits, std::size_t from = 0) {
    return until([&] {
      while (g_main_context_iteration(context_, FALSE)) {
      }
      return std::any_of(updates_.begin() + std::ptrdiff_t(std::min(from, updates_.size())),
                         updates_.end(), fits);
    });
  }
  const std::vector<Update>& updates() const { return updates_; }

 private:
  static void heard(GDBusConnection*, const gchar*, const gchar* path, const gchar*, const gchar*,
                    GVariant* parameters, gpointer self) {
    Update u;
    u.path = path;
    const gchar* uri = nullptr;
    GVariant* properties = nullptr;
    g_variant_get(parameters, "(&s@a{sv})", &uri, &properties);
    u.app_uri = uri;
    g_variant_lookup(properties, "progress", "d", &u.progress);
    gboolean flag = FALSE;
    if (g_variant_lookup(properties, "progress-visible", "b", &flag)) u.progress_visible = flag;
    gint64 count = -1;
    if (g_variant_lookup(properties, "count", "x", &count)) u.count = count;
    flag = FALSE;
    if (g_variant_lookup(properties, "count-visible", "b", &flag)) u.count_visible = flag;
    g_variant_unref(properties);
    static_cast<LauncherListener*>(self)->updates_.push_back(std::move(u));
  }

  jvr_test::Child daemon_;
  GMainContext* context_;
  std::string address_;
  GDBusConnection* bus_ = nullptr;
  guint subscription_ = 0;
  std::vector<Update> updates_;
};

class MainWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { session_ = new GuiSession(); }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }
  void TearDown() override { program_.reset(); }

  fs::path data() const { return home_ / "data"; }
  std::string log() const { return read_or_empty(data() / "logs" / "jvr.log"); }
  bool log_has(const std::string& part) const {
    return until([&] { return log().find(part) != std::string::npos; });
  }

  void write_list(Json settings, Json items = Json::array(), Json queues = nullptr) {
    if (!settings.contains("window")) settings["window"] = kWindow;
    if (!settings.contains("language")) settings["language"] = "en";
    // The first run's language window and browser offer belong to their own checks.
    if (!settings.contains("language_asked")) settings["language_asked"] = true;
    if (!settings.contains("helpers_asked")) settings["helpers_asked"] = true;
    if (!settings.contains("extension_never_ask")) settings["extension_never_ask"] = true;
    fs::create_directories(data());
    Json list{{"version", 2}, {"next_id", 10}, {"items", items}, {"settings", settings}};
    if (!queues.is_null()) list["queues"] = queues;
    std::ofstream(data() / "downloads.json") << list.dump();
  }
  Json saved_settings() const {
    const Json list = saved_list();
    return list.is_object() ? list.value("settings", Json()) : Json();
  }

  std::map<std::string, std::string> program_env() const {
    return {{"HOME", home_.path().string()},
            {"XDG_CONFIG_HOME", (home_ / "config").string()},
            {"XDG_DATA_HOME", (home_ / "share").string()},
            {"JVR_DATA_DIR", data().string()},
            {"JVR_KEYCHAIN_SERVICE", "JVR-test-main-window"}};
  }
  // Starts the program with its window where the list file keeps it, found by its title and
  // given the keyboard unless `focus` is off; `more` adds to its environment.
  void start(const std::map<std::string, std::string>& more = {}, bool focus = true) {
    // Cases of one test share the data folder: the log must speak of this start alone.
    fs::remove(data() / "logs" / "jvr.log");
    std::map<std::string, std::string> env = program_env();
    env.insert(more.begin(), more.end());
    program_ = session_->start(JVR_APP_PROGRAM, {}, env);
    ASSERT_TRUE(log_has("first frame drawn, ")) << log();
    window_ = session_->find_window({"--onlyvisible", "--name", "^" + kTitle + "$"});
    ASSERT_FALSE(window_.empty()) << "no window titled " << kTitle;
    if (!focus) return;
    session_->tool("xdotool", {"windowactivate", "--sync", window_});
    ASSERT_TRUE(dump([](const Json& w) { return w["focused"] == true; }))
        << "the window never got the focus";
  }
  // An orderly close, as from the window manager; the list is written on the way out.
  void close() {
    program_->kill(SIGTERM);
    EXPECT_EQ(program_->wait(60s), 0) << log();
  }

  std::optional<Json> dump(const GuiSession::Predicate& pred) {
    return session_->wait_dump([&](const Json& d) {
      const Json* w = GuiSession::window(d, kTitle);
      return w && pred(*w);
    });
  }
  static const Json* labelled(const Json& w, const std::string& label) {
    return GuiSession::node(w, [&](const Json& n) { return n["label"] == label; });
  }
  static std::function<bool(const Json&)> has(std::vector<std::string> labels) {
    return [labels](const Json& w) {
      return std::ranges::all_of(labels, [&](const std::string& l) { return labelled(w, l); });
    };
  }
  static std::vector<Json> focused_nodes(const Json& w) {
    std::vector<Json> out;
    GuiSession::node(w, [&](const Json& n) {
      if (n["focused"] == true) out.push_back(n);
      return false;
    });
    return out;
  }
  static std::vector<std::string> split_keys(const std::string& keys) {
    std::vector<std::string> out;
    std::istringstream in(keys);
    for (std::string one; in >> one;)
      out.push_back(one);
    return out;
  }
  static std::vector<Json> with_role(const Json& w, const std::string& role) {
    std::vector<Json> out;
    GuiSession::node(w, [&](const Json& n) {
      if (n["role"] == role) out.push_back(n);
      return false;
    });
    return out;
  }
  void key(const std::string& keys) {
    session_->tool("xdotool", {"key", "--clearmodifiers", keys});
  }
  void pointer(const std::string& window, float x, float y) {
    session_->tool("xdotool", {"mousemove", "--window", window, std::to_string(int(x)),
                               std::to_string(int(y))});
  }
  // A click in the middle of a node of the window (the main window unless another is named).
  void click(const Json& node, int button = 1, const std::string& window = {}) {
    const Json& r = node["rect"];
    pointer(window.empty() ? window_ : window, (r[0].get<float>() + r[2].get<float>()) / 2,
            (r[1].get<float>() + r[3].get<float>()) / 2);
    session_->tool("xdotool", {"click", std::to_string(button)});
  }
  // The list's row whose accessible name starts with the file name.
  static const Json* row(const Json& w, const std::string& file) {
    return GuiSession::node(w, [&](const Json& n) {
      return n["role"] == "list box option" && n["label"].is_string() &&
             n["label"].get<std::string>().starts_with(file + ", ");
    });
  }
  // Clicks the row of the file once it is shown; true once the dump shows it selected.
  bool select_row(const std::string& file) {
    const auto d = dump([&](const Json& w) { return row(w, file) != nullptr; });
    if (!d) return false;
    click(*row(*GuiSession::window(*d, kTitle), file));
    return dump([&](const Json& w) {
             const Json* r = row(w, file);
             return r && (*r)["selected"] == true;
           })
        .has_value();
  }
  // Selects the file's row and presses Resume once it can; false when either never came.
  bool resume_row(const std::string& file) {
    if (!select_row(file)) return false;
    const auto d = dump([](const Json& w) {
      const Json* resume = labelled(w, "Resume");
      return resume && (*resume)["enabled"] == true;
    });
    if (!d) return false;
    click(*labelled(*GuiSession::window(*d, kTitle), "Resume"));
    return true;
  }
  // The X window of the shown window with that exact title, once there is one; empty when
  // none shows.
  std::string shown_window(const std::string& title) {
    std::string id;
    until([&] {
      const std::string out =
          session_->tool("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"});
      id = out.substr(0, out.find('\n'));
      return !id.empty();
    });
    return id;
  }
  // The popup menu's window once it shows a node with that label; its X window id.
  std::string popup_with(const std::string& label) {
    if (!session_->wait_dump([&](const Json& d) {
          const Json* w = GuiSession::window(d, kMenu0);
          return w && labelled(*w, label);
        }))
      return {};
    return shown_window(kMenu0);
  }
  // The label of the entry that screen readers are told is lit in the window's popup menu.
  static std::optional<std::string> lit(const Json& w) {
    std::optional<std::string> target;
    GuiSession::node(w, [&](const Json& n) {
      if (n["active_descendant"].is_string()) target = n["active_descendant"].get<std::string>();
      return target.has_value();
    });
    const Json* entry =
        target ? GuiSession::node(w, [&](const Json& n) { return n["id"] == *target; }) : nullptr;
    return entry ? std::optional(entry->value("label", "")) : std::nullopt;
  }
  bool popup_gone() {
    return session_->wait_dump([](const Json& d) { return !GuiSession::window(d, kMenu0); })
        .has_value();
  }
  // What the program last showed and where the keys go, for a check that waited in vain.
  std::string last_seen() {
    const Json d = Json::parse(read_or_empty(session_->dump_path()), nullptr, false);
    std::string out = "last drawn frame ";
    if (d.is_object()) {
      out += d["frame"].dump() + ", windows:";
      for (const Json& w : d["windows"])
        out += " \"" + w["title"].get<std::string>() + "\"";
    } else {
      out += "unreadable";
    }
    return out + "; keyboard focus on " +
           session_->tool("xdotool", {"getwindowfocus", "getwindowname"}) + "program " +
           (program_->wait(std::chrono::milliseconds(0)) ? "ended" : "running");
  }
  Json saved_list() const {
    const Json list = Json::parse(read_or_empty(data() / "downloads.json"), nullptr, false);
    return list.is_object() ? list : Json();
  }
  // The value at a JSON pointer of the list file; null when it holds none.
  Json saved_at(const std::string& pointer) const {
    const Json list = saved_list();
    const Json::json_pointer at(pointer);
    return list.contains(at) ? list[at] : Json();
  }
  // The screenshot matches the reference once the frame after the fonts settled is drawn.
  ::testing::AssertionResult shot_matches(const std::string& name) {
    return jvr_test::settles_on_reference(
        session_->shot_path(), fs::path(MAIN_REFS) / (name + ".png"), fs::path(MAIN_KEEP));
  }

  // Another program owns the clipboard with the text until the result ends; once a read of the
  // clipboard gives the text back.
  std::unique_ptr<jvr_test::Child> hold_clipboard(const std::string& text) {
    // xclip stays in the foreground while it owns the clipboard.
    auto xclip = std::make_unique<jvr_test::Child>(
        jvr_test::find_tool("xclip"),
        std::vector<std::string>{"-quiet", "-selection", "clipboard", "-i"},
        jvr_test::Child::Options{.env = {{"DISPLAY", session_->display()}}});
    xclip->write_input(text);
    xclip->close_input();
    EXPECT_TRUE(until([&] { return clipboard() == text; })) << "xclip never held " << text;
    return xclip;
  }
  std::string clipboard() { return session_->tool("xclip", {"-selection", "clipboard", "-o"}); }
  // Opens the Find window by its key and gives it the keyboard; its X window id.
  std::string open_find() {
    key("ctrl+f");
    if (!session_->wait_dump([&](const Json& d) { return GuiSession::window(d, kFind); }))
      return {};
    const std::string id = shown_window(kFind);
    if (id.empty()) return id;
    session_->tool("xdotool", {"windowactivate", "--sync", id});
    const bool focused = session_
                             ->wait_dump([&](const Json& d) {
                               const Json* w = GuiSession::window(d, kFind);
                               return w && (*w)["focused"] == true;
                             })
                             .has_value();
    return focused ? id : std::string();
  }
  // The Find window's text box once it holds the text.
  std::optional<Json> find_box_with(const std::string& text) {
    const auto d = session_->wait_dump([&](const Json& d) {
      const Json* w = GuiSession::window(d, kFind);
      return w && GuiSession::node(*w, [&](const Json& n) { return n["value"] == text; });
    });
    if (!d) return std::nullopt;
    return *GuiSession::node(*GuiSession::window(*d, kFind),
                             [&](const Json& n) { return n["value"] == text; });
  }

  // Clicks the entry of the open popup menu once it offers it enabled; true once the menu has
  // gone.
  bool choose_in_menu(const std::string& entry) {
    const auto m = session_->wait_dump([&](const Json& d) {
      const Json* w = GuiSession::window(d, kMenu0);
      const Json* e = w ? labelled(*w, entry) : nullptr;
      return e && (*e)["role"] == "menu item" && (*e)["enabled"] == true;
    });
    const std::string menu = m ? shown_window(kMenu0) : std::string();
    if (menu.empty()) return false;
    click(*labelled(*GuiSession::window(*m, kMenu0), entry), 1, menu);
    return popup_gone();
  }
  // The same from the menu a right-click on the box's text opens.
  bool choose_in_menu_of(const Json& box, const std::string& window, const std::string& entry) {
    const Json& r = box["rect"];
    pointer(window, r[0].get<float>() + 12, (r[1].get<float>() + r[3].get<float>()) / 2);
    session_->tool("xdotool", {"click", "3"});
    return choose_in_menu(entry);
  }
  // Types the text over all of the Find box's text; true once the box holds it.
  bool type_over_find_text(const std::string& text) {
    key("ctrl+a");
    session_->tool("xdotool", {"type", "--delay", "50", text});
    return find_box_with(text).has_value();
  }
  // The texts of the Find window's boxes as last drawn, for a check that waited in vain.
  std::string find_texts() {
    const Json d = Json::parse(read_or_empty(session_->dump_path()), nullptr, false);
    const Json* w = d.is_object() ? GuiSession::window(d, kFind) : nullptr;
    std::string out = "the Find window's texts:";
    if (w)
      GuiSession::node(*w, [&](const Json& n) {
        if (n["value"].is_string()) out += " \"" + n["value"].get<std::string>() + "\"";
        return false;
      });
    return out;
  }

  static inline const std::string kFind = "Find file";
  static GuiSession* session_;
  jvr_test::TempDir home_;
  std::unique_ptr<jvr_test::Child> program_;
  std::string window_;
};

GuiSession* MainWindow::session_ = nullptr;

TEST_F(MainWindow, AnEmptyListShowsItsNoticeAndTheClassicLook) {
  write_list(Json::object());
  start();
  const auto d = dump(has({"No downloads yet", "Add new download", "0 downloads", "All Downloads",
                           "Unfinished", "Finished", "Queues", "Add URL"}));
  ASSERT_TRUE(d) << "the empty window's texts never showed";
  EXPECT_TRUE(shot_matches("main-empty-classic"));
  EXPECT_NE(log().find("window opened: main"), std::string::npos) << log();
  close();
}

TEST_F(MainWindow, TreeCountsToolbarStatesAndTheTreeKeys) {
  const fs::path folder = home_ / "downloads";
  write_list(Json::object(), three_downloads(folder));
  start();
  auto d = dump(has({"All Downloads (3)", "Unfinished (2)", "Finished (1)", "3 downloads"}));
  ASSERT_TRUE(d) << "no counts";
  const Json* w = GuiSession::window(*d, kTitle);
  const auto button = [&](const std::string& label) {
    const Json* b = labelled(*w, label);
    return b ? b->value("enabled", false) : false;
  };
  EXPECT_TRUE(button("Delete Completed"));
  EXPECT_FALSE(button("Stop All"));
  EXPECT_FALSE(button("Resume"));  // nothing selected
  EXPECT_TRUE(button("Add URL"));

  // Tab moves the keyboard between the tree and the list; whichever has it is the window's one
  // focused node, the list with its focused row as the active one.
  struct Step {
    const char* keys;
    const char* focused;
  };
  for (const Step step : {Step{"Tab", "tree"}, Step{"Tab Down", "list box"}, Step{"Tab", "tree"}}) {
    SCOPED_TRACE(step.keys);
    for (const std::string& one : split_keys(step.keys))
      key(one);
    ASSERT_TRUE(dump([&](const Json& w) {
      const std::vector<Json> focused = focused_nodes(w);
      if (focused.size() != 1 || focused[0]["role"] != step.focused) return false;
      if (std::string_view(step.focused) != "list box") return true;
      const Json* active = GuiSession::node(w, [&](const Json& n) {
        return n["id"] == focused[0]["active_descendant"] && n["role"] == "list box option";
      });
      return active && (*active)["selected"] == true;
    })) << "the "
        << step.focused << " is not the one focused node";
  }
  // Down in the tree moves to the next view, the first category.
  key("Down");
  d = dump([](const Json& w) {
    const Json* all = labelled(w, "All Downloads (3)");
    return all && (*all)["selected"] == false && labelled(w, "0 downloads");
  });
  ASSERT_TRUE(d) << "Down kept the view";
  close();
  const Json settings = saved_settings();
  ASSERT_TRUE(settings.contains("view")) << settings.dump();
  EXPECT_EQ(settings["view"], Json({{"Cat", "General"}})) << settings.dump();
}

// The classic look draws the built-in pictures: the toolbar's, the tree's and the queue
// column's for the two queued rows.
TEST_F(MainWindow, TheClassicLookDrawsTheBuiltInIcons) {
  const fs::path folder = home_ / "downloads";
  const Json queue = {{"name", "Main download queue"},
                      {"files_at_once", 4},
                      {"items", {1, 3}},
                      {"sync", false},
                      {"schedule",
                       {{"start_on_startup", false},
                        {"start_at", nullptr},
                        {"days", {true, true, true, true, true, true, true}}}}};
  write_list(Json::object(), three_downloads(folder), Json::array({queue}));
  start();
  ASSERT_TRUE(dump(has({"All Downloads (3)", "3 downloads"}))) << "the rows never showed";
  EXPECT_TRUE(shot_matches("main-icons-classic"));
  close();
}

// At the smallest window size with every branch open the tree scrolls: no row is drawn over
// its scroll bars or below its pane, and the first level's line runs on past the children.
TEST_F(MainWindow, AtTheSmallestSizeTheTreeKeepsToItsPane) {
  write_list(Json{{"window", {20, 20, 600, 300}}, {"branches", {true, true, true, true}}},
             three_downloads(home_ / "downloads"));
  start();
  ASSERT_TRUE(dump(has({"All Downloads (3)", "3 downloads"}))) << "the tree never showed";
  EXPECT_TRUE(shot_matches("main-smallest-classic"));
  close();
}

// At twice the interface size the window has half the room: no toolbar label loses a letter,
// one longer than its button goes on two lines, and the row runs on past the window's edge.
TEST_F(MainWindow, AtTwiceTheSizeEveryToolbarLabelIsWhole) {
  write_list(Json{{"window", {12, 20, 1000, 560}}, {"interface_size", 200}},
             three_downloads(home_ / "downloads"));
  start();
  ASSERT_TRUE(dump(has({"All Downloads (3)", "3 downloads"}))) << "the rows never showed";
  EXPECT_TRUE(shot_matches("main-twice-classic"));
  close();
}

TEST_F(MainWindow, AThemeFileIsCopiedInAndChosenAndARefusedOneIsTold) {
  write_list(Json::object());
  start({{"JVR_TEST_SHOW", "1"}}, false);
  // The running copy takes the request from a second start, as a user's desktop hands it on.
  const auto show = [&](const fs::path& file) {
    auto with = program_env();
    with["DISPLAY"] = session_->display();
    with["JVR_TEST_SHOW"] = "1";
    jvr_test::Child again(JVR_APP_PROGRAM, {"-show", "theme-add:" + file.string()},
                          jvr_test::Child::Options{.env = with});
    EXPECT_EQ(again.wait(60s), 0) << again.read_all();
  };
  const fs::path source = home_ / "classic.toml";
  std::ofstream(source) << "name = \"My classic\"\n";
  show(source);
  // A built-in's id is passed over, and the copy is the current theme.
  EXPECT_TRUE(until([&] { return saved_settings().value("theme", "") == "classic-2"; }))
      << saved_settings().dump() << log();
  EXPECT_EQ(read_or_empty(data() / "themes" / "classic-2.toml"), "name = \"My classic\"\n");

  const fs::path refused = home_ / "scheme.txt";
  std::ofstream(refused) << "a = 1\n";
  show(refused);
  const std::string told = "This file can't be used as a theme: " + refused.string() +
                           ": not a theme file (.toml, .json, .yaml, .yml)";
  EXPECT_TRUE(session_->wait_dump([&](const Json& d) {
    const Json* w = GuiSession::window(d, "Add a theme file");
    return w && GuiSession::node(*w, [&](const Json& n) {
             return n.value("label", "").find(told) != std::string::npos;
           });
  })) << log();
  EXPECT_EQ(saved_settings().value("theme", ""), "classic-2");
  EXPECT_TRUE(log_has("add a theme file: " + refused.string())) << log();
}

// Files of its own with something else in their place hold neither the start nor the window:
// each is told in one notice that names it, and in the log.
TEST_F(MainWindow, FilesOfItsOwnThatAreNoFilesAreToldInANotice) {
  write_list(Json::object());
  ASSERT_EQ(::mkfifo((data() / "registry.json").c_str(), 0600), 0);
  fs::create_directory(data() / "ipc.json");
  ASSERT_EQ(::mkfifo((data() / "instance.lock").c_str(), 0600), 0);
  start({}, false);
  const std::vector<std::string> told{
      (data() / "registry.json").string() +
          " was a FIFO, not a file; it is kept as registry.json.bad",
      (data() / "ipc.json").string() + " was a folder, not a file; it is kept as ipc.json.bad",
      (data() / "instance.lock").string() +
          " was a FIFO, not a file; it is kept as instance.lock.bad"};
  for (const std::string& sentence : told) {
    SCOPED_TRACE(sentence);
    EXPECT_TRUE(session_->wait_dump([&](const Json& d) {
      const Json* w = GuiSession::window(d, "Skerry Download Manager");
      return w && GuiSession::node(*w, [&](const Json& n) {
               return n.value("label", "").find(sentence) != std::string::npos;
             });
    })) << log();
    EXPECT_TRUE(log_has(sentence)) << log();
  }
  EXPECT_TRUE(fs::is_fifo(data() / "registry.json.bad"));
  EXPECT_TRUE(fs::is_regular_file(data() / "ipc.json"));
  EXPECT_TRUE(fs::is_regular_file(data() / "instance.lock"));
  close();
}

// A lock file that cannot be set aside leaves the data folder unusable: the refusal shows in a
// message box before any main window, and in the log; OK ends the start.
TEST_F(MainWindow, ALockFileThatCannotBeSetAsideRefusesTheStartInAMessageBox) {
  write_list(Json::object());
  fs::create_directory(data() / "instance.lock");
  // What was set aside before holds files, so a folder cannot take its name.
  fs::create_directories(data() / "instance.lock.bad" / "kept");
  fs::remove(data() / "logs" / "jvr.log");
  program_ = session_->start(JVR_APP_PROGRAM, {}, program_env());
  const std::string box = "Skerry Download Manager";
  const std::string why = "the data folder can't be used: " + (data() / "instance.lock").string() +
                          " is a folder, not a lock file";
  const std::string sentence = "Skerry Download Manager can't start: " + why + ".";
  const auto shown = session_->wait_dump([&](const Json& d) {
    const Json* w = GuiSession::window(d, box);
    return w && labelled(*w, sentence) && labelled(*w, "OK");
  });
  ASSERT_TRUE(shown) << log();
  EXPECT_FALSE(GuiSession::window(*shown, kTitle)) << "a main window beside the box";
  EXPECT_TRUE(log_has("cannot start: " + why)) << log();

  session_->act({{"window", box}, {"label", "OK"}, {"action", "click"}});
  EXPECT_EQ(program_->wait(60s), 1) << log();
  EXPECT_TRUE(fs::is_directory(data() / "instance.lock.bad" / "kept"));
}

TEST_F(MainWindow, CtrlEqualsZoomsTo110PercentAndTheListKeepsIt) {
  write_list(Json::object());
  start();
  ASSERT_TRUE(dump(has({"No downloads yet"})));
  key("ctrl+equal");
  ASSERT_TRUE(log_has("interface size 110%")) << log();
  close();
  EXPECT_EQ(saved_settings().value("interface_size", 0), 110) << saved_settings().dump();
}

TEST_F(MainWindow, ViewInterfaceSizeScalesTheWindowAndTheListKeepsIt) {
  write_list(Json::object());
  start();
  ASSERT_TRUE(dump(has({"No downloads yet"})));
  // How far down the window's contents reach, in points: the window keeps its pixels, so at a
  // larger size each point takes more of them and fewer points fit.
  const auto reach = [&] {
    float bottom = 0;
    if (const auto d = dump([](const Json&) { return true; }))
      GuiSession::node(*GuiSession::window(*d, kTitle), [&](const Json& n) {
        bottom = std::max(bottom, n["rect"][3].get<float>());
        return false;
      });
    return bottom;
  };
  const float before = reach();
  ASSERT_GT(before, 300.f) << last_seen();
  key("alt+v");
  ASSERT_FALSE(popup_with("Hide categories").empty()) << last_seen();
  key("i");
  const std::string kSizes = "skerrydownloadmanager menu 1";
  const auto sizes = session_->wait_dump([&](const Json& d) {
    const Json* w = GuiSession::window(d, kSizes);
    return w && labelled(*w, "150%");
  });
  ASSERT_TRUE(sizes) << last_seen();
  click(*labelled(*GuiSession::window(*sizes, kSizes), "150%"), 1, shown_window(kSizes));
  ASSERT_TRUE(log_has("interface size 150%")) << log();
  EXPECT_TRUE(until([&] { return reach() * 1.4f <= before; })) << before << " " << reach();
  close();
  EXPECT_EQ(saved_settings().value("interface_size", 0), 150) << saved_settings().dump();
}

TEST_F(MainWindow, ArabicPutsTheTreeRightAndTheFirstButtonRightmost) {
  write_list(Json{{"language", "ar"}});
  start();
  const auto d = dump([](const Json& w) {
    return GuiSession::node(w, [](const Json& n) { return n["role"] == "tree"; }) != nullptr;
  });
  ASSERT_TRUE(d);
  const Json* w = GuiSession::window(*d, kTitle);
  if (labelled(*w, "Add URL")) GTEST_SKIP() << "this build has no Arabic catalog";
  const Json* tree = GuiSession::node(*w, [](const Json& n) { return n["role"] == "tree"; });
  EXPECT_GT((*tree)["rect"][0].get<float>(), 900.0F / 2) << tree->dump();
  std::vector<Json> buttons;
  for (const Json& b : with_role(*w, "button"))
    if (b["rect"][1].get<float>() < 100) buttons.push_back(b);  // the toolbar's
  ASSERT_FALSE(buttons.empty());
  // The toolbar draws Add URL first: its button lies right of every other.
  const float first = buttons.front()["rect"][2].get<float>();
  for (const Json& b : buttons)
    EXPECT_LE(b["rect"][2].get<float>(), first) << b.dump();
  EXPECT_TRUE(shot_matches("main-ar"));
  close();
}

TEST_F(MainWindow, TheStoppedRowResumesToCompleteAndCtrlASelectsAll) {
  const fs::path folder = home_ / "downloads";
  fs::create_directories(folder);
  const fs::path served = home_ / "served.bin";
  {
    std::ofstream out(served, std::ios::binary);
    for (int i = 0; i < 300000; ++i)
      out.put(static_cast<char>(i * 7 % 251));
  }
  jvr_test::HttpServer server;
  jvr_test::FileResource file;
  file.body = jvr_test::Body::file(served);
  server.on_file("/stopped.bin", file);
  Json stopped = item(2, "stopped.bin", "Stopped", "Documents", folder);
  stopped["url"] = server.url("/stopped.bin");
  stopped["size"] = fs::file_size(served);
  stopped["downloaded"] = 0;
  write_list(Json::object(),
             Json::array({item(1, "done.bin", "Complete", "Documents", folder), stopped,
                          item(3, "failed.bin", "Error", "Music", folder)}));
  start();
  auto d = dump([](const Json& w) { return row(w, "stopped.bin") && labelled(w, "Finished (1)"); });
  ASSERT_TRUE(d) << "the list never showed its rows";
  click(*row(*GuiSession::window(*d, kTitle), "stopped.bin"));
  d = dump([](const Json& w) {
    const Json* r = row(w, "stopped.bin");
    const Json* resume = labelled(w, "Resume");
    return r && (*r)["selected"] == true && resume && (*resume)["enabled"] == true;
  });
  ASSERT_TRUE(d) << "the click selected nothing that Resume could start";
  click(*labelled(*GuiSession::window(*d, kTitle), "Resume"));
  ASSERT_TRUE(dump(has({"Finished (2)"})))
      << "the download never completed; requests served: " << server.request_count() << "\n"
      << log();
  EXPECT_TRUE(until([&] { return read_or_empty(folder / "stopped.bin") == read_or_empty(served); }))
      << "the file on disk is not the one served";

  ASSERT_TRUE(select_row("done.bin"));
  key("ctrl+a");
  EXPECT_TRUE(dump(has({"3 downloads   3 selected"}))) << "Ctrl+A did not select every row";
  close();
}

TEST_F(MainWindow, TheMenuBarOpensByKeysAndMovesRoundItsEnds) {
  write_list(Json::object());
  start();
  ASSERT_TRUE(dump(has({"No downloads yet"})));
  // Each menu is known by an entry only it has.
  struct Step {
    const char* keys;
    const char* entry;
  };
  // clang-format off
  constexpr Step kSteps[] = {
      {"alt", "Add new download"},   // Tasks
      {"Left", "Report a problem"},  // Help, round the left end
      {"Right", "Add new download"},
      {"Right", "Import"},           // File
      {"Left", "Add new download"},
      {"Escape", nullptr},
      {"alt+d", "Stop All"},         // Downloads
      {"Escape", nullptr},
      {"F10", "Add new download"},
      {"Escape", nullptr},
  };
  // clang-format on
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.keys);
    key(step.keys);
    if (step.entry) {
      ASSERT_FALSE(popup_with(step.entry).empty()) << "no menu with " << step.entry;
      if (std::string(step.keys) == "alt") {
        EXPECT_TRUE(dump([](const Json& w) { return lit(w) == "Add new download"; }))
            << "the first entry is not lit";
      }
    } else
      ASSERT_TRUE(popup_gone()) << last_seen();
  }
  close();
}

TEST_F(MainWindow, AMenusAccessLetterNeverReachesTheListsTypeAhead) {
  const fs::path folder = home_ / "downloads";
  write_list(Json::object(), two_done_one_stopped(folder));
  start();
  ASSERT_TRUE(dump([](const Json& w) { return labelled(w, "Finished (2)") != nullptr; }));
  ASSERT_TRUE(select_row("a.pdf"));
  key("alt+v");
  ASSERT_FALSE(popup_with("Hide categories").empty());
  key("c");  // Hide categories
  ASSERT_TRUE(popup_gone()) << last_seen();
  EXPECT_TRUE(dump([](const Json& w) {
    const Json *a = row(w, "a.pdf"), *c = row(w, "c.bin");
    return !labelled(w, "Finished (2)") && a && c && (*a)["selected"] == true &&
           (*c)["selected"] == false;
  })) << "the letter also moved the list's selection";
  close();
}

TEST_F(MainWindow, MenuChoicesReachTheListFile) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> keys;  // keys, then the entry that shows
    const char* pointer;                                    // into the saved list
    Json saved;
  };
  const Case cases[] = {
      {"View, Hide categories",
       {{"alt+v", "Hide categories"}, {"c", nullptr}},
       "/settings/show_categories",
       false},
      {"Downloads, Speed Limiter, Turn on",
       {{"alt+d", "Speed Limiter"}, {"l", nullptr}, {"n", nullptr}},
       "/settings/speed_limit_on",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_list(Json::object());
    start();
    ASSERT_TRUE(dump(has({"No downloads yet"})));
    for (const auto& [keys, entry] : c.keys) {
      key(keys);
      if (entry) {
        ASSERT_FALSE(popup_with(entry).empty()) << "no menu with " << entry;
      } else if (std::string(keys) == "l") {
        ASSERT_TRUE(session_->wait_dump([](const Json& d) {
          const Json* w = GuiSession::window(d, "skerrydownloadmanager menu 1");
          return w && labelled(*w, "Turn on");
        })) << "the sub-menu never opened";
      }
    }
    ASSERT_TRUE(popup_gone()) << last_seen();
    if (std::string(c.name).starts_with("View")) {
      EXPECT_TRUE(dump([](const Json& w) {
        return !GuiSession::node(w, [](const Json& n) { return n["role"] == "tree"; });
      })) << "the category pane stayed";
    }
    close();
    EXPECT_EQ(saved_at(c.pointer), c.saved) << saved_list().dump();
  }
}

TEST_F(MainWindow, RowAndColumnHeaderMenus) {
  const fs::path folder = home_ / "downloads";
  write_list(Json::object(), Json::array({item(1, "done.bin", "Complete", "Documents", folder),
                                          item(2, "stopped.bin", "Stopped", "Documents", folder)}));
  start();
  auto d = dump([](const Json& w) { return row(w, "stopped.bin") != nullptr; });
  ASSERT_TRUE(d);
  const Json first = *row(*GuiSession::window(*d, kTitle), "done.bin");
  click(first, 3);
  const std::string menu = popup_with("Properties");
  ASSERT_FALSE(menu.empty()) << "no row menu";
  EXPECT_TRUE(session_->wait_dump([](const Json& d) {
    const Json* w = GuiSession::window(d, kMenu0);
    return w && has({"Open", "Open with...", "Move/Rename", "Add to queue", "Properties"})(*w);
  }));
  key("Escape");
  ASSERT_TRUE(popup_gone());

  // The header lies right above the first row.
  const Json& r = first["rect"];
  pointer(window_, r[0].get<float>() + 40, r[1].get<float>() - 8);
  session_->tool("xdotool", {"click", "3"});
  const std::string columns = popup_with("Size");
  ASSERT_FALSE(columns.empty()) << "no column menu";
  const auto m = session_->wait_dump([](const Json& d) {
    const Json* w = GuiSession::window(d, kMenu0);
    return w && labelled(*w, "Size");
  });
  ASSERT_TRUE(m);
  click(*labelled(*GuiSession::window(*m, kMenu0), "Size"), 1, columns);
  ASSERT_TRUE(popup_gone());
  close();
  EXPECT_EQ(saved_at("/columns/visible/2"), false) << saved_list().dump();
}

// A session bus without a desktop portal: the row menu's "Open with..." is disabled and says
// why, rather than failing with the bus's "service unknown" read as a network error.
TEST_F(MainWindow, TheRowMenuSaysWhyOpenWithIsOffWithoutADesktopPortal) {
  LauncherListener bus;
  ASSERT_TRUE(bus.listening()) << "no private session bus at " << bus.address();
  const fs::path folder = home_ / "downloads";
  write_list(Json::object(), Json::array({item(1, "done.bin", "Complete", "Documents", folder)}));
  start({{"DBUS_SESSION_BUS_ADDRESS", bus.address()}});
  auto d = dump([](const Json& w) { return row(w, "done.bin") != nullptr; });
  ASSERT_TRUE(d);
  click(*row(*GuiSession::window(*d, kTitle), "done.bin"), 3);
  const std::string menu = popup_with("Open with...");
  ASSERT_FALSE(menu.empty()) << "no row menu";
  const auto entry = [](const Json& w) {
    return GuiSession::node(
        w, [](const Json& n) { return n["label"] == "Open with..." && n["role"] == "menu item"; });
  };
  const auto off = session_->wait_dump([&](const Json& d) {
    const Json* w = GuiSession::window(d, kMenu0);
    const Json* e = w ? entry(*w) : nullptr;
    return e && (*e)["enabled"] == false;
  });
  ASSERT_TRUE(off) << "Open with... stayed enabled";
  const Json& r = (*entry(*GuiSession::window(*off, kMenu0)))["rect"];
  const float x = (r[0].get<float>() + r[2].get<float>()) / 2;
  const float y = (r[1].get<float>() + r[3].get<float>()) / 2;
  bool told = false;
  for (int attempt = 0; attempt < 3 && !told; ++attempt) {
    pointer(menu, x + float(attempt), y);
    told = session_
               ->wait_dump([](const Json& d) {
                 const Json* w = GuiSession::window(d, kMenu0);
                 return w && w->value("tooltip", Json()) ==
                                 "No desktop portal offers a choice of programs";
               })
               .has_value();
  }
  EXPECT_TRUE(told) << last_seen();
  key("Escape");
  ASSERT_TRUE(popup_gone());
  close();
}

// The notes of the list file's row of that id that begin with the text.
std::size_t notes_starting(const Json& list, std::uint64_t id, const std::string& start) {
  std::size_t n = 0;
  if (!list.is_object()) return 0;
  for (const Json& row : list["items"]) {
    if (row.value("id", std::uint64_t{0}) != id || !row["log"].is_array()) continue;
    for (const Json& line : row["log"]) {
      if (!line.is_array() || line.size() < 2 || !line[1].is_string()) continue;
      // Paths and names sit in isolates (U+2066 to U+2069): the test reads the words.
      std::string text;
      const std::string raw = line[1].get<std::string>();
      for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw.compare(i, 2, "\xE2\x81") == 0 && i + 2 < raw.size() &&
            static_cast<unsigned char>(raw[i + 2]) >= 0xA6 &&
            static_cast<unsigned char>(raw[i + 2]) <= 0xA9) {
          i += 2;
          continue;
        }
        text += raw[i];
      }
      if (text.starts_with(start)) ++n;
    }
  }
  return n;
}

TEST_F(MainWindow, TheRowMenuExtractsAFinishedArchiveAgainAndItsRowTellsItRuns) {
  const fs::path folder = home_ / "downloads";
  fs::create_directories(folder);
  ASSERT_EQ(std::system(("cd '" + folder.string() +
                         "' && python3 -c \"import zipfile; z = zipfile.ZipFile('done.zip', 'w'); "
                         "z.writestr('in.txt', 'in'); z.close()\" && echo s > s.txt && "
                         "7zz a -bd slow.7z s.txt >/dev/null && rm s.txt")
                            .c_str()),
            0);
  // A 7-Zip that lists the archive's one file, writes it and ends only once the test lets it.
  const fs::path release = home_ / "release";
  const fs::path stand_in = home_ / "7zz";
  std::ofstream(stand_in) << "#!/bin/sh\n[ \"$1\" = l ] && echo 'Path = s.txt' && exit 0\n"
                          << "echo s > s.txt\nwhile [ ! -e '" << release.string()
                          << "' ]; do sleep 0.05; done\n";
  fs::permissions(stand_in, fs::perms::owner_all);
  write_list(Json::object(), Json::array({item(1, "done.zip", "Complete", "Documents", folder),
                                          item(2, "slow.7z", "Complete", "Documents", folder)}));
  // The stand-in is the 7-Zip found first on the path.
  const char* path = std::getenv("PATH");
  start({{"PATH", home_.path().string() + ":" + (path ? path : "/usr/bin:/bin")}});
  const auto extract = [&](const std::string& file) {
    const auto d = dump([&](const Json& w) { return row(w, file) != nullptr; });
    ASSERT_TRUE(d);
    click(*row(*GuiSession::window(*d, kTitle), file), 3);
    const std::string menu = popup_with("Extract");
    ASSERT_FALSE(menu.empty()) << "no Extract in the row menu of " << file;
    const auto m = session_->wait_dump([](const Json& d) {
      const Json* w = GuiSession::window(d, kMenu0);
      return w && labelled(*w, "Extract");
    });
    ASSERT_TRUE(m);
    click(*labelled(*GuiSession::window(*m, kMenu0), "Extract"), 1, menu);
    ASSERT_TRUE(popup_gone());
  };
  const std::string done = "Extracted 1 file to " + folder.string();
  for (const std::size_t times : {1u, 2u}) {
    extract("done.zip");
    EXPECT_TRUE(until([&] { return notes_starting(saved_list(), 1, done) == times; }))
        << "extraction " << times << " was not noted: " << saved_list().dump();
  }
  EXPECT_TRUE(fs::exists(folder / "in.txt"));
  EXPECT_TRUE(fs::exists(folder / "in (1).txt"));

  extract("slow.7z");
  EXPECT_TRUE(dump([](const Json& w) {
    const Json* r = row(w, "slow.7z");
    return r && (*r)["label"].get<std::string>().starts_with("slow.7z, Extracting...");
  })) << last_seen();
  std::ofstream(release) << "";
  EXPECT_TRUE(dump([](const Json& w) {
    const Json* r = row(w, "slow.7z");
    return r && !(*r)["label"].get<std::string>().starts_with("slow.7z, Extracting...");
  })) << last_seen();
  EXPECT_TRUE(until([&] { return notes_starting(saved_list(), 2, "Extracted 1 file to ") == 1; }))
      << saved_list().dump();
  close();
}

TEST_F(MainWindow, CtrlFFindsARowAndSelectsItAlone) {
  const fs::path folder = home_ / "downloads";
  write_list(Json::object(), two_done_one_stopped(folder));
  start();
  ASSERT_TRUE(dump([](const Json& w) { return row(w, "c.bin") != nullptr; }));
  key("ctrl+f");
  const std::string find = "Find file";
  ASSERT_TRUE(session_->wait_dump([&](const Json& d) { return GuiSession::window(d, find); }))
      << "no Find window";
  const std::string id = shown_window(find);
  ASSERT_FALSE(id.empty());
  const std::string geometry = session_->tool("xdotool", {"getwindowgeometry", "--shell", id});
  EXPECT_NE(geometry.find("WIDTH=345\n"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("HEIGHT=241\n"), std::string::npos) << geometry;
  session_->tool("xdotool", {"windowactivate", "--sync", id});
  ASSERT_TRUE(session_->wait_dump([&](const Json& d) {
    const Json* w = GuiSession::window(d, find);
    return w && (*w)["focused"] == true;
  }));
  session_->tool("xdotool", {"type", "--delay", "50", "b.pdf"});
  ASSERT_TRUE(session_->wait_dump([&](const Json& d) {
    const Json* w = GuiSession::window(d, find);
    const Json* b =
        w ? GuiSession::node(
                *w, [](const Json& n) { return n["label"] == "Find" && n["role"] == "button"; })
          : nullptr;
    return b && (*b)["enabled"] == true;
  }));
  key("Return");
  EXPECT_TRUE(session_->wait_dump([&](const Json& d) { return !GuiSession::window(d, find); }))
      << "the Find window stayed";
  EXPECT_TRUE(dump([](const Json& w) {
    const Json *a = row(w, "a.pdf"), *b = row(w, "b.pdf"), *c = row(w, "c.bin");
    return a && b && c && (*b)["selected"] == true && (*a)["selected"] == false &&
           (*c)["selected"] == false;
  })) << "b.pdf is not selected alone";
  EXPECT_TRUE(log_has("window opened: find")) << log();
  close();
}

TEST_F(MainWindow, LunasBarMovesTheWindowAndClassicGivesTheFrameBack) {
  write_list(Json{{"theme", "luna"}});
  start();
  // _MOTIF_WM_HINTS: decorations given (flags 2), none (0) for the drawn bar, all (1) for the
  // window manager's frame.
  const auto hints = [&] { return session_->tool("xprop", {"-id", window_, "_MOTIF_WM_HINTS"}); };
  ASSERT_TRUE(until([&] { return hints().find("= 0x2, 0x0, 0x0") != std::string::npos; }))
      << hints();
  ASSERT_TRUE(dump(has({"No downloads yet"})));

  const auto corner = [&] {
    const std::string out = session_->tool("xwininfo", {"-id", window_});
    std::smatch m;
    const auto number = [&](const char* label) {
      const std::regex re(std::string(label) + R"(:\s+(-?\d+))");
      return std::regex_search(out, m, re) ? std::stoi(m[1]) : -1;
    };
    return std::pair(number("Absolute upper-left X"), number("Absolute upper-left Y"));
  };
  const auto before = corner();
  pointer(window_, 300, 12);
  session_->tool("xdotool", {"mousedown", "1"});
  // The window manager takes the move over once the program has seen the press: the pointer
  // goes on moving until the window follows it.
  EXPECT_TRUE(until([&] {
    session_->tool("xdotool", {"mousemove_relative", "--", "3", "2"});
    return corner() != before;
  })) << "the window stayed where it was";
  session_->tool("xdotool", {"mouseup", "1"});

  // A dialog takes the drawn bar too: 32 pixels over the Find window's client area. The window
  // manager holds the keyboard until it has read the release that ends the move, and a key it
  // holds is lost: the key is sent again until the one Find window shows.
  std::string find;
  until([&] {
    key("ctrl+f");
    find = session_->find_window({"--onlyvisible", "--name", "^Find file$"}, 15s);
    return !find.empty();
  });
  ASSERT_FALSE(find.empty()) << "no Find window";
  const std::string geometry = session_->tool("xdotool", {"getwindowgeometry", "--shell", find});
  EXPECT_NE(geometry.find("WIDTH=345\n"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("HEIGHT=273\n"), std::string::npos) << geometry;
  session_->tool("wmctrl", {"-c", "Find file"});
  ASSERT_TRUE(session_->wait_dump([](const Json& d) {
    return !GuiSession::window(d, "Find file");
  })) << "the Find window stayed";

  // The window manager hands the focus back to the main window in its own time: the menu's
  // key waits for it.
  session_->tool("xdotool", {"windowactivate", "--sync", window_});
  ASSERT_TRUE(dump([](const Json& w) { return w["focused"] == true; }))
      << "the main window did not get the focus back";
  // View > Theme > Classic.
  key("alt+v");
  const std::string view = popup_with("Theme");
  ASSERT_FALSE(view.empty()) << "no View menu";
  auto menu = session_->wait_dump([](const Json& d) { return GuiSession::window(d, kMenu0); });
  ASSERT_TRUE(menu);
  click(*labelled(*GuiSession::window(*menu, kMenu0), "Theme"), 1, view);
  using program_test::kMenu1;
  menu = session_->wait_dump([&](const Json& d) {
    const Json* w = GuiSession::window(d, kMenu1);
    return w && labelled(*w, "Classic");
  });
  ASSERT_TRUE(menu) << "no Theme sub-menu";
  const std::string themes = shown_window(kMenu1);
  ASSERT_FALSE(themes.empty());
  click(*labelled(*GuiSession::window(*menu, kMenu1), "Classic"), 1, themes);
  EXPECT_TRUE(until([&] { return hints().find("= 0x2, 0x0, 0x1") != std::string::npos; }))
      << "the window manager's frame did not come back: " << hints();
  close();
  EXPECT_EQ(saved_settings().value("theme", ""), "classic") << saved_settings().dump();
}

TEST_F(MainWindow, TheSplitterDragSavesTheCategoryWidth) {
  struct Case {
    int to_x;
    int width;
  };
  for (const Case c : {Case{211, 203}, Case{0, 100}}) {
    SCOPED_TRACE(c.to_x);
    write_list(Json::object());
    start();
    const auto tree_right = [](const Json& w) -> std::optional<float> {
      const Json* t = GuiSession::node(w, [](const Json& n) { return n["role"] == "tree"; });
      if (!t) return std::nullopt;
      return (*t)["rect"][2].get<float>();
    };
    std::optional<float> right;
    ASSERT_TRUE(dump([&](const Json& w) { return (right = tree_right(w)).has_value(); }));
    // The splitter is the 4-pixel strip right of the pane, 6 + 143 pixels from the left edge.
    pointer(window_, 151, 300);
    session_->tool("xdotool", {"mousedown", "1"});
    // Moves with the button held until the pane follows: a loaded machine may fold the press
    // and the first moves into one frame.
    const auto drag_to = [&](int x) {
      const float wanted = *right + float(std::max(100, x - 8) - 143);
      for (int i = 0; i < 30; ++i) {
        pointer(window_, float(x + i % 2), 300);
        pointer(window_, float(x), 300);
        if (session_->wait_dump(
                [&](const Json& d) {
                  const Json* w = GuiSession::window(d, kTitle);
                  return w && tree_right(*w) == wanted;
                },
                10s))
          return true;
      }
      return false;
    };
    EXPECT_TRUE(drag_to(171)) << "the pane never followed the splitter, its right edge was "
                              << *right;
    EXPECT_TRUE(drag_to(c.to_x)) << "the pane never took the dragged width";
    session_->tool("xdotool", {"mouseup", "1"});
    close();
    EXPECT_EQ(saved_settings().value("categories_width", 0), c.width) << saved_settings().dump();
  }
}

// File dialogs of the main window: the real zenity dialogs, answered by typing into them.
class MainWindowPickers : public MainWindow {
 protected:
  void SetUp() override {
    if (jvr_test::find_tool("zenity").empty()) GTEST_SKIP() << "zenity is not installed";
  }
  // A dialog left open by a failed check would outlive its program.
  void TearDown() override {
    if (program_) {
      for (const std::string& pid : dialogs())
        ::kill(std::stoi(pid), SIGTERM);
    }
    MainWindow::TearDown();
  }
  // The program's children but its crash monitor.
  std::vector<std::string> dialogs() {
    std::vector<std::string> pids;
    std::istringstream out(session_->tool("pgrep", {"-P", std::to_string(program_->pid())}));
    for (std::string pid; std::getline(out, pid);) {
      if (pid.empty()) continue;
      const std::string line = read_or_empty(fs::path("/proc") / pid / "cmdline");
      if (line.find(std::string("--crash-monitor\0", 16)) == std::string::npos) pids.push_back(pid);
    }
    return pids;
  }
  bool dialogs_gone() {
    return until([&] { return dialogs().empty(); });
  }
  // Tasks, then the sub-menu by its letter, then the entry by its letter.
  void tasks_entry(const std::string& sub, const std::string& entry_label,
                   const std::string& entry) {
    key("F10");
    ASSERT_FALSE(popup_with("Add new download").empty()) << "no Tasks menu";
    key(sub);
    ASSERT_TRUE(session_->wait_dump([&](const Json& d) {
      const Json* w = GuiSession::window(d, "skerrydownloadmanager menu 1");
      return w && labelled(*w, entry_label);
    })) << "no sub-menu with "
        << entry_label << "; " << last_seen();
    key(entry);
    ASSERT_TRUE(popup_gone()) << last_seen();
  }
  // The dialog of that title, given the keyboard.
  std::string dialog(const std::string& title) {
    const std::string id = shown_window(title);
    if (!id.empty()) session_->tool("xdotool", {"windowactivate", "--sync", id});
    return id;
  }
  // Types the path over the proposed name of the save dialog, or into the location of an
  // open dialog, and takes it. A Return may go to the location's completion while the dialog
  // still reads the folder: it is pressed again while the dialog stays.
  void answer(const std::string& title, const fs::path& path, bool save) {
    const std::string id = dialog(title);
    ASSERT_FALSE(id.empty()) << "no dialog titled " << title;
    key(save ? "ctrl+a" : "ctrl+l");
    session_->tool("xdotool", {"type", "--delay", "20", path.string()});
    for (int i = 0; i < 6 && !dialogs().empty(); ++i) {
      session_->tool("xdotool", {"windowactivate", "--sync", id});
      key("Return");
      until([&] { return dialogs().empty(); }, 10s);
    }
    ASSERT_TRUE(dialogs_gone()) << "the dialog stayed open";
  }
};

TEST_F(MainWindowPickers, ExportWritesTheTextListAndImportAddsItsAddresses) {
  write_list(Json::object(), three_downloads(home_ / "downloads"));
  start();
  ASSERT_TRUE(dump(has({"3 downloads"})));

  // A cancelled dialog writes nothing, and the command opens a new one.
  tasks_entry("x", "To text file...", "t");
  ASSERT_FALSE(dialog("Export").empty()) << "no Export dialog";
  key("Escape");
  ASSERT_TRUE(dialogs_gone()) << "the dialog stayed open";
  tasks_entry("x", "To text file...", "t");
  const fs::path list = home_ / "exported.txt";
  answer("Export", list, true);
  ASSERT_TRUE(until([&] { return fs::exists(list); })) << log();
  EXPECT_EQ(read_or_empty(list),
            "http://127.0.0.1:9/done.bin\r\nhttp://127.0.0.1:9/stopped.bin\r\n"
            "http://127.0.0.1:9/failed.bin\r\n");
  close();

  // A program with an empty list takes the file's addresses in as downloads waiting in the
  // main queue.
  write_list(Json{{"show_start_dialog", false}, {"only_add_to_queue", true}});
  start();
  ASSERT_TRUE(dump(has({"No downloads yet"})));
  tasks_entry("i", "From text file...", "t");
  answer("Import", list, false);
  ASSERT_TRUE(dump([](const Json& w) {
    return row(w, "done.bin") && row(w, "stopped.bin") && row(w, "failed.bin");
  })) << "the imported rows never showed; "
      << last_seen();
  close();
  std::vector<std::string> urls;
  const Json list_file = saved_list();
  for (const Json& i : list_file["items"])
    urls.push_back(i.value("url", ""));
  EXPECT_EQ(urls, (std::vector<std::string>{"http://127.0.0.1:9/done.bin",
                                            "http://127.0.0.1:9/stopped.bin",
                                            "http://127.0.0.1:9/failed.bin"}));
}

TEST_F(MainWindowPickers, MoveRenameMovesTheFinishedFileWhereTheSaveDialogSays) {
  const fs::path folder = home_ / "downloads";
  fs::create_directories(folder);
  std::ofstream(folder / "done.bin") << "the finished file";
  write_list(Json::object(), Json::array({item(1, "done.bin", "Complete", "Documents", folder)}));
  start();
  ASSERT_TRUE(select_row("done.bin"));
  key("ctrl+m");
  const fs::path target = home_ / "moved" / "renamed.bin";
  fs::create_directories(target.parent_path());
  answer("Move/Rename", target, true);
  ASSERT_TRUE(until([&] { return fs::exists(target) && !fs::exists(folder / "done.bin"); }))
      << log();
  EXPECT_EQ(read_or_empty(target), "the finished file");
  EXPECT_TRUE(dump([](const Json& w) { return row(w, "renamed.bin") != nullptr; })) << last_seen();
  close();
  EXPECT_EQ(saved_at("/items/0/dest"), target.string()) << saved_list().dump();
  EXPECT_EQ(saved_at("/items/0/file_name"), "renamed.bin");
}

TEST_F(MainWindowPickers, MoveRenameOfSeveralRowsMovesTheFinishedFilesIntoTheChosenFolder) {
  const fs::path a = home_ / "a";
  const fs::path b = home_ / "b";
  const fs::path into = home_ / "into";
  for (const fs::path& folder : {a, b, into})
    fs::create_directories(folder);
  std::ofstream(a / "same.zip") << "first";
  std::ofstream(b / "same.zip") << "second";
  write_list(Json::object(), Json::array({item(1, "same.zip", "Complete", "Compressed", a),
                                          item(2, "same.zip", "Complete", "Compressed", b)}));
  // The folder dialog's test switch answers it at once.
  start({{"JVR_TEST_MOVE_TO", into.string()}});
  ASSERT_TRUE(select_row("same.zip"));
  key("ctrl+a");
  ASSERT_TRUE(dump(has({"2 downloads"})));
  ASSERT_TRUE(dump([](const Json& w) {
    std::size_t selected = 0;
    GuiSession::node(w, [&](const Json& n) {
      if (n["role"] == "list box option" && n["selected"] == true) ++selected;
      return false;
    });
    return selected == 2;
  })) << "the rows were never both selected";
  key("ctrl+m");
  ASSERT_TRUE(until([&] {
    return fs::exists(into / "same.zip") && fs::exists(into / "same (1).zip") &&
           !fs::exists(a / "same.zip") && !fs::exists(b / "same.zip");
  })) << log();
  EXPECT_EQ(read_or_empty(into / "same.zip"), "first");
  EXPECT_EQ(read_or_empty(into / "same (1).zip"), "second");
  EXPECT_TRUE(dump([](const Json& w) { return row(w, "same (1).zip") != nullptr; })) << last_seen();
  close();
  EXPECT_EQ(saved_at("/items/1/dest"), (into / "same (1).zip").string()) << saved_list().dump();
}

TEST_F(MainWindow, TheFindBoxPastesTheClipboardByKeysAndItsMenuAndCopiesBack) {
  write_list(Json::object());
  start();
  ASSERT_TRUE(dump(has({"No downloads yet"})));
  const std::string find = open_find();
  ASSERT_FALSE(find.empty()) << "no Find window with the keyboard; " << last_seen();

  auto held = hold_clipboard("first paste");
  key("ctrl+v");
  ASSERT_TRUE(find_box_with("first paste")) << "Ctrl+V pasted nothing; " << find_texts();

  key("ctrl+a");
  held = hold_clipboard("second paste");
  key("shift+Insert");
  ASSERT_TRUE(find_box_with("second paste")) << "Shift+Insert pasted nothing; " << find_texts();

  key("ctrl+a");
  key("Delete");
  const auto box = find_box_with("");
  ASSERT_TRUE(box) << find_texts();
  held = hold_clipboard("third paste");
  // Paste is offered once the clipboard's text was read.
  ASSERT_TRUE(choose_in_menu_of(*box, find, "Paste"))
      << "the edit menu offers no Paste; " << last_seen();
  ASSERT_TRUE(find_box_with("third paste")) << "the menu's Paste pasted nothing; " << find_texts();

  // What the box copies and cuts reaches the other programs.
  ASSERT_TRUE(type_over_find_text("copied"));
  key("ctrl+a");
  key("ctrl+c");
  EXPECT_TRUE(until([&] { return clipboard() == "copied"; }))
      << "Ctrl+C left " << clipboard() << " on the clipboard";
  // The menu opened from the keyboard cuts the selection.
  ASSERT_TRUE(type_over_find_text("cut me"));
  key("ctrl+a");
  key("shift+F10");
  ASSERT_TRUE(choose_in_menu("Cut"))
      << "the edit menu offers no Cut for the selected text; " << last_seen();
  EXPECT_TRUE(find_box_with("")) << "the menu's Cut left the text; " << find_texts();
  EXPECT_TRUE(until([&] { return clipboard() == "cut me"; }))
      << "the menu's Cut left " << clipboard() << " on the clipboard";
  ASSERT_TRUE(type_over_find_text("x"));
  key("ctrl+a");
  key("ctrl+x");
  EXPECT_TRUE(until([&] { return clipboard() == "x"; }))
      << "Ctrl+X left " << clipboard() << " on the clipboard";
  close();
}

TEST_F(MainWindow, AnAddressCopiedWhileTheClipboardIsWatchedIsDownloaded) {
  jvr_test::HttpServer server;
  jvr_test::FileResource file;
  file.body = jvr_test::Body::pattern(50000);
  server.on_file("/copied.zip", file);
  write_list(Json{{"clipboard_autostart", true}, {"show_start_dialog", false}});
  // A text on the clipboard before the watch began is never taken.
  auto held = hold_clipboard(server.url("/before.zip"));
  start();
  ASSERT_TRUE(log_has("clipboard: watching for copied links")) << log();
  held = hold_clipboard("no address at all");
  held = hold_clipboard(server.url("/copied.zip"));
  ASSERT_TRUE(dump([](const Json& w) { return row(w, "copied.zip") != nullptr; }))
      << "the copied address never became a download; " << last_seen() << "\n"
      << log();
  EXPECT_TRUE(dump(has({"Finished (1)"}))) << "the copied download never finished\n" << log();
  EXPECT_TRUE(log_has("clipboard: a copied address of")) << log();
  const auto d = dump([](const Json&) { return true; });
  ASSERT_TRUE(d);
  EXPECT_FALSE(row(*GuiSession::window(*d, kTitle), "before.zip"))
      << "the text there before the watch was taken";
  close();
  for (const Json& i : saved_at("/items"))
    EXPECT_NE(i.value("file_name", ""), "before.zip") << i.dump();
}

TEST_F(MainWindow, TheLauncherEntryShowsARunningDownloadsProgressAndCount) {
  LauncherListener bus;
  ASSERT_TRUE(bus.listening()) << "no private session bus at " << bus.address();
  const fs::path folder = home_ / "downloads";
  constexpr std::uint64_t kSize = 200000;
  jvr_test::HttpServer server;
  jvr_test::FileResource file;
  file.body = jvr_test::Body::pattern(kSize);
  // One connection that stops halfway keeps the download running part done.
  file.accept_ranges = false;
  file.delivery.stall_after = kSize / 2;
  server.on_file("/half.bin", file);
  Json half = item(2, "half.bin", "Stopped", "Documents", folder);
  half["url"] = server.url("/half.bin");
  half["size"] = kSize;
  half["downloaded"] = 0;
  write_list(Json::object(),
             Json::array({item(1, "done.bin", "Complete", "Documents", folder), half}));
  start({{"DBUS_SESSION_BUS_ADDRESS", bus.address()}});

  using Update = LauncherListener::Update;
  const auto ours = [](const Update& u) {
    return u.app_uri == "application://skerrydownloadmanager.desktop" &&
           u.path.starts_with("/skerrydownloadmanager");
  };
  ASSERT_TRUE(bus.wait_for([&](const Update& u) {
    return ours(u) && !u.progress_visible && u.count == 0 && !u.count_visible;
  })) << "no idle launcher entry at the start; updates heard: "
      << bus.updates().size();

  ASSERT_TRUE(resume_row("half.bin"));
  EXPECT_TRUE(bus.wait_for([&](const Update& u) {
    return ours(u) && u.progress_visible && u.progress > 0 && u.progress < 1 && u.count == 1 &&
           u.count_visible;
  })) << "no progress on the launcher entry; requests served: "
      << server.request_count();

  auto d = dump([](const Json& w) {
    const Json* stop = labelled(w, "Stop All");
    return stop && (*stop)["enabled"] == true;
  });
  ASSERT_TRUE(d) << "Stop All never became enabled";
  click(*labelled(*GuiSession::window(*d, kTitle), "Stop All"));
  const std::size_t heard = bus.updates().size();
  EXPECT_TRUE(bus.wait_for(
      [&](const Update& u) { return ours(u) && u.count == 0 && !u.progress_visible; }, heard))
      << "the stopped download stayed on the launcher entry";
  // Each update tells of a change.
  const auto& all = bus.updates();
  for (std::size_t i = 1; i < all.size(); ++i)
    EXPECT_FALSE(all[i] == all[i - 1]) << "update " << i << " repeats the one before";
  close();
}

// What the X server holds of the window is the program's last picture, pixel for pixel: after
// frames that changed a few rows (a download's figures, then its stop), after another window
// lay over it, and after a resize.
TEST_F(MainWindow, TheScreenHoldsTheLastPictureAfterChangedRowsAnOverlapAndAResize) {
  const fs::path folder = home_ / "downloads";
  constexpr std::uint64_t kSize = 400000;
  jvr_test::HttpServer server;
  jvr_test::FileResource file;
  file.body = jvr_test::Body::pattern(kSize);
  file.accept_ranges = false;
  // A paced body that stops halfway: the row's figures change over many frames.
  file.delivery.bytes_per_second = 50000;
  file.delivery.stall_after = kSize / 2;
  server.on_file("/half.bin", file);
  Json half = item(2, "half.bin", "Stopped", "Documents", folder);
  half["url"] = server.url("/half.bin");
  half["size"] = kSize;
  half["downloaded"] = 0;
  // No progress window over the main one.
  write_list(Json{{"show_progress", false}},
             Json::array({item(1, "done.bin", "Complete", "Documents", folder), half}));
  start();

  // The pixels in which the window as the X server holds it differs from the program's last
  // picture; -1 when either could not be read.
  const fs::path shown = home_.path() / "shown.png";
  long differing = -1;
  const auto capture = [&] {
    session_->tool("import", {"-window", window_, shown.string()});
    const std::string out =
        session_->tool("sh", {"-c", "compare -metric AE \"$0\" \"$1\" null: 2>&1",
                              session_->shot_path().string(), shown.string()});
    char* end = nullptr;
    differing = std::strtol(out.c_str(), &end, 10);
    if (end == out.c_str()) differing = -1;
  };
  const auto holds_the_picture = [&] {
    return until(
        [&] {
          capture();
          return differing == 0;
        },
        60s);
  };

  ASSERT_TRUE(resume_row("half.bin"));
  std::set<std::string> labels;
  auto d = dump([&](const Json& w) {
    if (const Json* r = row(w, "half.bin")) labels.insert((*r)["label"].get<std::string>());
    const Json* stop = labelled(w, "Stop All");
    return labels.size() >= 4 && stop && (*stop)["enabled"] == true;
  });
  ASSERT_TRUE(d) << "the running row's figures did not change; requests served: "
                 << server.request_count();
  click(*labelled(*GuiSession::window(*d, kTitle), "Stop All"));
  ASSERT_TRUE(dump([](const Json& w) {
    const Json* stop = labelled(w, "Stop All");
    return stop && (*stop)["enabled"] == false;
  })) << "the download never stopped";
  EXPECT_TRUE(holds_the_picture()) << "after the changed rows " << differing << " pixels differ";

  jvr_test::Child logo(jvr_test::find_tool("xlogo"), {"-geometry", "300x200+150+150"},
                       jvr_test::Child::Options{.env = {{"DISPLAY", session_->display()}}});
  ASSERT_FALSE(session_->find_window({"--onlyvisible", "--class", "xlogo"}).empty());
  // The capture reads the screen: the window over ours is in it.
  EXPECT_TRUE(until([&] {
    capture();
    return differing > 0;
  })) << "the window over the program never showed in the capture";
  logo.kill(SIGTERM);
  logo.wait(60s);
  EXPECT_TRUE(holds_the_picture()) << "after an overlap " << differing << " pixels differ";

  session_->tool("xdotool", {"windowsize", window_, "760", "480"});
  EXPECT_TRUE(until([&] {
    const auto shot = jvr_test::read_png(session_->shot_path());
    return shot && shot->width == 760 && shot->height == 480;
  })) << "the window was not drawn at its new size";
  EXPECT_TRUE(holds_the_picture()) << "after a resize " << differing << " pixels differ";
  close();
}

}  // namespace

// The Help menu hands its pages to the desktop's opener, which stands in as a script first on
// PATH that records each address; off-screen, it is never started.
TEST_F(MainWindow, TheHelpMenuOpensItsPagesWithTheDesktopsOpener) {
  jvr_test::TempDir bin;
  const fs::path asked = bin / "asked";
  const fs::path script = bin / "xdg-open";
  {
    std::ofstream out(script);
    out << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << asked.string() << "'\n";
  }
  fs::permissions(script, fs::perms::owner_all);
  const std::string path = bin.path().string() + ":" + std::string(std::getenv("PATH"));
  const auto lines = [&] {
    std::vector<std::string> out;
    std::istringstream in(read_or_empty(asked));
    for (std::string line; std::getline(in, line);)
      out.push_back(line);
    return out;
  };
  // What the report names this system by: os-release's NAME, as a form encodes it.
  std::string os = "Linux";
  {
    std::ifstream release("/etc/os-release");
    for (std::string line; std::getline(release, line);) {
      if (!line.starts_with("NAME=")) continue;
      os = line.substr(5);
      if (os.size() >= 2 && (os.front() == '"' || os.front() == '\''))
        os = os.substr(1, os.size() - 2);
    }
  }
  std::string os_encoded;
  for (const char c : os) {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' ||
        c == '*') {
      os_encoded += c;
    } else if (c == ' ') {
      os_encoded += '+';
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
      os_encoded += hex;
    }
  }
  const auto site = jvr_platform::makers_site();
  const std::string base = site ? std::regex_replace(*site, std::regex("[.]"), "\\.") : "";
  const std::string without_site =
      "This build has no web site: its help is the README that comes with it, and a problem "
      "report goes to whoever gave you this build.";
  const auto told_without_site = [&] {
    return session_->wait_dump([&](const Json& d) {
      const Json* w = GuiSession::window(d, "Help");
      return w && GuiSession::node(*w, [&](const Json& n) {
               return n.value("label", "").find(without_site) != std::string::npos;
             });
    });
  };
  struct Case {
    const char* entry;
    std::string address;  // a pattern
  };
  const Case cases[] = {
      {"Help contents", base + "/help/"},
      {"Report a problem",
       base + "/help\\.html#support&os=" +
           std::regex_replace(os_encoded, std::regex("[+.*]"), "\\$&") +
           "&os-version=[^&]+&version=1\\.0\\.10\\+%28[0-9a-z]{7}%29&language=en"
           "&install=Built\\+from\\+source"},
      {"Support Skerry Download Manager", base + "/pricing\\.html"},
  };

  write_list(Json::object());
  start({{"PATH", path}});
  ASSERT_TRUE(dump(has({"No downloads yet"})));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].entry);
    key("alt+h");
    ASSERT_FALSE(popup_with(cases[i].entry).empty()) << last_seen();
    ASSERT_TRUE(choose_in_menu(cases[i].entry)) << last_seen();
    // A build without a site opens nothing and says where its help goes instead.
    if (!site) {
      EXPECT_TRUE(told_without_site()) << last_seen();
      EXPECT_TRUE(lines().empty());
      break;
    }
    ASSERT_TRUE(until([&] { return lines().size() > i; })) << "nothing opened";
    EXPECT_TRUE(std::regex_match(lines()[i], std::regex(cases[i].address))) << lines()[i];
  }
  close();

  // Off-screen the pages are only logged.
  write_list(Json::object());
  // An off-screen window never takes the focus itself: a click on its menu bar opens the menu.
  start({{"PATH", path}, {"JVR_OFFSCREEN", "1"}, {"JVR_OFFSCREEN_AT", "20,20"}}, false);
  const auto shown = dump(has({"No downloads yet", "Help"}));
  ASSERT_TRUE(shown) << last_seen();
  const Json* menu_bar_help = labelled(*GuiSession::window(*shown, kTitle), "Help");
  ASSERT_NE(menu_bar_help, nullptr);
  click(*menu_bar_help);
  ASSERT_FALSE(popup_with("Support Skerry Download Manager").empty()) << last_seen();
  ASSERT_TRUE(choose_in_menu("Support Skerry Download Manager")) << last_seen();
  // A build without a site says where its help goes instead.
  if (site) {
    EXPECT_TRUE(log_has("(off-screen, not opened): " + *site + "/pricing.html")) << log();
  } else {
    EXPECT_TRUE(told_without_site()) << last_seen();
  }
  close();
  EXPECT_EQ(lines().size(), site ? std::size(cases) : 0);
}
