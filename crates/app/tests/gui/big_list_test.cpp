// A list of 20,000 rows in the real program under Xvfb and openbox: the finished view's 5,000
// rows selected with Ctrl+A and deleted with the question's Yes leave the list at once, the
// window never stops answering, and the list file keeps the other 15,000. Deleted with their
// files, the files go to the trash while a window tells how far they are.
#include <algorithm>
#include <fstream>

#include "../big_list.hpp"
#include "program_fixture.hpp"

namespace {

using namespace program_test;

constexpr std::uint64_t kBigListRows = 20'000;
constexpr std::uint64_t kBigListFinished = 5'000;
const std::string kBigListQuestion = "Confirm deletion of downloads";
const std::string kBigListTrashing = "Deleting downloads";

class BigList : public ProgramTest {
 protected:
  static GuiSession::Predicate tree_item(const std::string& name) {
    return [name](const Json& n) {
      if (n["role"] != "tree item" || !n["label"].is_string()) return false;
      const std::string label = n["label"].get<std::string>();
      return label == name || label.starts_with(name + " (");
    };
  }
  static bool first_row(const Json& n) { return n["role"] == "list box option"; }
  // The label without its commas: digit groups go ("5,000" reads 5000), and so do the commas
  // between a row's cells.
  static std::string ungrouped(const Json& n) {
    std::string label =
        jvr_test::plain(n["label"].is_string() ? n["label"].get<std::string>() : "");
    std::erase(label, ',');
    return label;
  }
  // The labels of the main window's tree items and rows drawn last, for a failure's message.
  std::string seen() const {
    const Json d = Json::parse(read_or_empty(session_->dump_path()), nullptr, false);
    std::string out = "drawn last:";
    const Json* w = d.is_object() ? GuiSession::window(d, kTitle) : nullptr;
    if (w)
      GuiSession::node(*w, [&](const Json& n) {
        if ((n["role"] == "tree item" || n["role"] == "list box option") && out.size() < 4000)
          out += " [" + ungrouped(n) + (n["selected"] == true ? " *" : "") + "]";
        return false;
      });
    return out + "\n";
  }
  // Shows the finished view, selects all of its rows and asks to delete them with `keys`; the
  // question for the 5,000 rows is up and has the keyboard.
  void ask_to_delete_the_finished(const std::string& keys) {
    session_->tool("xdotool", {"windowactivate", "--sync", window_});
    ASSERT_TRUE(dump_of(kTitle, [](const Json& w) { return w["focused"] == true; }));
    ASSERT_TRUE(click_node(kTitle, window_, tree_item("Finished"))) << log();
    // The finished view shows: its tree item is selected and a finished row is in the list.
    ASSERT_TRUE(dump_of(kTitle,
                        [](const Json& w) {
                          const Json* item = GuiSession::node(w, tree_item("Finished"));
                          const Json* row = GuiSession::node(w, first_row);
                          return item && (*item)["selected"] == true && row &&
                                 ungrouped(*row).find(" Complete ") != std::string::npos;
                        }))
        << seen() << log();
    ASSERT_TRUE(click_node(kTitle, window_, first_row));
    key("ctrl+a");
    key(keys);
    ASSERT_FALSE(focused_window(kBigListQuestion).empty()) << log();
    ASSERT_TRUE(dump_of(kBigListQuestion, [](const Json& w) {
      return GuiSession::node(w, [](const Json& n) {
        return ungrouped(n) ==
               "Are you sure you want to delete these 5000 downloads from Skerry Download "
               "Manager list of downloads?";
      });
    })) << log();
  }
  // The number of rows that a saved list holds; none while the file does not read.
  std::optional<std::size_t> saved_rows() const {
    const Json list = Json::parse(read_or_empty(data() / "downloads.json"), nullptr, false);
    if (!list.is_object() || !list["items"].is_array()) return std::nullopt;
    return list["items"].size();
  }
};

TEST_F(BigList, FiveThousandFinishedRowsLeaveWithoutTheWindowStoppingToAnswer) {
  start(Json{{"confirm_delete", true},
             {"delete_files_too", false},
             {"show_progress", false},
             {"clipboard_autostart", false}},
        big_list::rows(downloads(), kBigListRows, kBigListFinished),
        Json{{"next_id", kBigListRows + 1}});
  ask_to_delete_the_finished("Delete");
  key("Return");
  ASSERT_TRUE(window_gone(kBigListQuestion)) << log();
  // The finished view is empty now; the window goes on drawing.
  ASSERT_TRUE(dump_of(kTitle, [](const Json& w) { return !GuiSession::node(w, first_row); }))
      << log();
  ASSERT_TRUE(jvr_test::until([&] { return saved_rows() == kBigListRows - kBigListFinished; }))
      << log();
  close();

  const Json list = Json::parse(read_or_empty(data() / "downloads.json"), nullptr, false);
  ASSERT_TRUE(list.is_object());
  ASSERT_EQ(list["items"].size(), kBigListRows - kBigListFinished);
  EXPECT_TRUE(std::ranges::all_of(list["items"], [](const Json& row) {
    return row["status"] == "Stopped" && row["id"].get<std::uint64_t>() > kBigListFinished;
  }));
  EXPECT_EQ(log().find("stopped responding"), std::string::npos) << log();
}

TEST_F(BigList, FiveThousandFilesGoToTheTrashWhileAWindowTellsHowFarTheyAre) {
  const fs::path folder = downloads();
  fs::create_directories(folder);
  for (std::uint64_t id = 1; id <= kBigListFinished; ++id)
    std::ofstream(folder / ("file-" + std::to_string(id) + ".bin")) << "bytes of " << id;
  // No file goes while the gate stands: the window is seen with the work under way.
  const fs::path gate = home_ / "trash-gate";
  std::ofstream(gate) << "";
  start(Json{{"confirm_delete", true},
             {"delete_files_too", false},
             {"show_progress", false},
             {"clipboard_autostart", false}},
        big_list::rows(folder, kBigListRows, kBigListFinished), Json{{"next_id", kBigListRows + 1}},
        {{"JVR_TEST_TRASH_GATE", gate.string()}});
  ask_to_delete_the_finished("shift+Delete");
  const std::size_t asked = log().size();
  key("Return");
  ASSERT_TRUE(window_gone(kBigListQuestion)) << log();
  // The rows are gone at once; their files wait for the worker, whose window tells how far.
  ASSERT_TRUE(dump_of(kBigListTrashing, [](const Json& w) {
    return GuiSession::node(w, [](const Json& n) { return ungrouped(n) == "0 of 5000"; });
  })) << log();
  ASSERT_TRUE(dump_of(kTitle, [](const Json& w) { return !GuiSession::node(w, first_row); }))
      << log();
  EXPECT_TRUE(fs::exists(folder / "file-1.bin"));

  fs::remove(gate);
  ASSERT_TRUE(window_gone(kBigListTrashing)) << log();
  const fs::path trash = home_ / "share" / "Trash";
  for (std::uint64_t id = 1; id <= kBigListFinished; ++id) {
    const std::string name = "file-" + std::to_string(id) + ".bin";
    ASSERT_FALSE(fs::exists(folder / name)) << name;
    ASSERT_EQ(read_or_empty(trash / "files" / name), "bytes of " + std::to_string(id)) << name;
    ASSERT_TRUE(fs::exists(trash / "info" / (name + ".trashinfo"))) << name;
  }
  ASSERT_TRUE(jvr_test::until([&] { return saved_rows() == kBigListRows - kBigListFinished; }))
      << log();
  close();
  // No notice: every file found a trash; and while the files went no frame was slow.
  const std::string all = log();
  const std::string since =
      all.substr(std::min(all.find("window opened: trashing", asked), all.size()));
  EXPECT_FALSE(since.empty()) << all;
  EXPECT_EQ(since.find("a slow frame"), std::string::npos) << since;
  EXPECT_EQ(since.find("stopped responding"), std::string::npos) << since;
  EXPECT_EQ(since.find("window opened: notice"), std::string::npos) << since;
}

}  // namespace
