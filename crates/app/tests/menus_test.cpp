// The main window's menus against checked-in tables, one file per list state under
// tests/data/menus. Each line is "kind | caption | enabled | checked | command | hint", with a
// sub-menu's entries indented below it. JVR_UPDATE_REFS=1 writes the tables anew from the
// current code; read the difference before committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app_fixture.hpp"
#include "skerrydownloadmanager/app/menus.hpp"
#include "skerrydownloadmanager/model/job.hpp"
#include "skerrydownloadmanager/torrents/host.hpp"

#include <asio/io_context.hpp>

namespace skerrydownloadmanager::app {
namespace {

// Prints one line per entry and calls itself for a sub-menu with four more spaces of indent, so
// nesting can be read from the text. The layout is part of the checked-in tables: any change to it
// alters all of them.
void write_rows(std::ostream& out, const Entries& entries, const std::string& indent) {
  const auto line = [&](std::string_view kind, std::string_view caption, bool enabled, bool checked,
                        const Cmd* cmd) {
    // Entries without a command have no hint either, and both columns then show "-". A sub-menu
    // line therefore ends in "| - | - | -": never checked, no command, no hint.
    std::optional<std::string_view> hint;
    if (cmd) hint = Cmd::hint(*cmd);
    out << indent << kind << " | " << caption << " | " << (enabled ? "enabled" : "disabled")
        << " | " << (checked ? "checked" : "-") << " | " << (cmd ? cmd->debug() : "-") << " | "
        << hint.value_or("-") << "\n";
  };
  // What is not an item, a choice or a sub-menu falls to the last branch and prints as a
  // separator, so a further kind of entry would need a branch of its own.
  for (const MenuEntry& e : entries) {
    if (const auto* i = std::get_if<MenuEntry::Item>(&e.kind)) {
      line("item", i->label, i->enabled, i->checked, &i->cmd);
    } else if (const auto* r = std::get_if<MenuEntry::Radio>(&e.kind)) {
      line("choice", r->label, r->enabled, r->selected, &r->cmd);
    } else if (const auto* s = std::get_if<MenuEntry::Sub>(&e.kind)) {
      line("submenu", s->label, s->enabled, false, nullptr);
      write_rows(out, s->entries, indent + "    ");
    } else {
      out << indent << "separator\n";
    }
  }
}

// Joins the five menus, the item entries and the popups into one text, each part under a "#"
// heading. The headings let an expected snippet tie its entries to one menu, as "# popup 5 queue
// 1" does.
std::string table(const App& app) {
  std::ostringstream out;
  // These names are used for the headings only; the entries are fetched by index, so the order
  // must match the bar's.
  constexpr const char* kMenus[] = {"Tasks", "File", "Downloads", "View", "Help"};
  for (std::size_t m = 0; m < 5; ++m) {
    out << "# menu " << m << " " << kMenus[m] << "\n";
    write_rows(out, app.menu_entries(m, std::nullopt), "");
  }
  out << "# item_entries, nothing chosen\n";
  write_rows(out, app.item_entries(false, std::nullopt), "");
  struct Named {
    const char* name;
    PendingPopup popup;
  };
  // The row popup is asked for the first selected download. With nothing selected it still counts
  // as being on a row, but names none.
  const std::optional<std::uint64_t> first =
      app.list.selection.selected.empty() ? std::nullopt
                                          : std::optional(app.list.selection.selected.front());
  // Queue 2 is the extra one that with() adds after the two built-in ones. The last entry sets no
  // node, which stands for the "Queues" heading itself.
  const Named popups[] = {
      {"0 column header", {.kind = PopupKind::column}},
      {"1 row", {.kind = PopupKind::list, .on_row = true, .row = first}},
      {"1 blank space", {.kind = PopupKind::list}},
      {"2 start queue", {.kind = PopupKind::queue, .start = true}},
      {"2 stop queue", {.kind = PopupKind::queue}},
      {"3 torrent", {.kind = PopupKind::torrent}},
      {"4 drop target", {.kind = PopupKind::drop_target}},
      {"5 All downloads", {.kind = PopupKind::node, .node = View{View::All{}}}},
      {"5 General",
       {.kind = PopupKind::node, .node = View{View::Cat{model::Category::Tag::General}}}},
      {"5 Music", {.kind = PopupKind::node, .node = View{View::Cat{model::Category::Tag::Music}}}},
      {"5 Unfinished", {.kind = PopupKind::node, .node = View{View::Unfinished{}}}},
      {"5 queue 0", {.kind = PopupKind::node, .node = View{View::Queue{0}}}},
      {"5 queue 1", {.kind = PopupKind::node, .node = View{View::Queue{1}}}},
      {"5 queue 2", {.kind = PopupKind::node, .node = View{View::Queue{2}}}},
      {"5 Queues", {.kind = PopupKind::node}},
  };
  for (const Named& p : popups) {
    out << "# popup " << p.name << "\n";
    write_rows(out, app.popup_entries(p.popup), "");
  }
  return out.str();
}

// One file per list state; the name is the one handed to check().
fs::path golden(std::string_view name) {
  return fs::path(JVR_APP_TEST_DATA) / "menus" / (std::string(name) + ".txt");
}

// Each test builds a list state, sets the selection and passes the app to check(), which compares
// the complete table and then looks for the few lines that matter to that test.
class MenusTest : public AppTest {
 protected:
  // The built-in queues and a third whose name holds an ampersand.
  std::unique_ptr<App> with(std::vector<model::Item> rows) {
    store::Loaded loaded;
    loaded.items = std::move(rows);
    loaded.queues = queue::builtin_queues();
    // The ampersand is there on purpose: a single "&" in a caption marks the access letter, so a
    // name has to appear as "Work && play" in the menus.
    loaded.queues.push_back(queue::Queue::make("Work & play", false));
    // Well above the ids the tests use, so a new download can't collide with them.
    loaded.next_id = 100;
    return make(std::move(loaded));
  }
  static model::Item row(std::uint64_t id, const char* name, model::Status status) {
    model::Item r = item(id, "http://127.0.0.1:9/file");
    r.file_name = name;
    r.status = status;
    return r;
  }
  // Attaches a live job, so the item counts as running without any transfer being started.
  static void running(model::Item& r) {
    r.live = std::make_shared<model::Live>(model::Job(model::Job::Remote{}), 0);
  }
  // Compares the table with the checked-in file and then searches it for the given snippets. A
  // snippet may stop in the middle of a line, leaving the remaining columns to the file, or span
  // several lines to pin down their order.
  void check(const App& app, std::string_view name, std::span<const std::string> lines) {
    const std::string actual = table(app);
    // The file is written before it is compared, so in update mode the comparison finds the text
    // just written. The snippets are still checked, so a rewritten table that lacks them fails.
    if (const char* u = std::getenv("JVR_UPDATE_REFS"); u && std::string_view(u) == "1") {
      fs::create_directories(golden(name).parent_path());
      // The stream is a temporary and closes at the end of this statement, so the text is on disk
      // before it is read back. Binary mode keeps the line ends as they are.
      std::ofstream(golden(name), std::ios::binary) << actual;
    }
    EXPECT_EQ(actual, jvr_test::read_file(golden(name))) << "the table of " << name;
    for (const std::string& l : lines) {
      EXPECT_NE(actual.find(l), std::string::npos) << name << " lacks: " << l;
    }
  }
};

// With no downloads, the entries that act on them stay in the menus but are greyed out, while
// choices such as theme, size and renderer remain usable.
TEST_F(MenusTest, AnEmptyListDisablesWhatNeedsDownloads) {
  auto app = with({});
  const std::string lines[] = {
      "submenu | E&xport | disabled",
      "item | &Pause All | disabled",
      "item | &Delete All Completed | disabled",
      "item | Select &all | disabled | - | SelectAll | Ctrl+A",
      "item | &Stop Download | disabled",
      "item | R&edownload | disabled",
      // Without theme files one separator stands before the folder entries.
      "    choice | Emerald | enabled | - | Theme(\"emerald\") | -\n    separator\n    item | Add "
      "a "
      "theme file…",
      "choice | 100% | enabled | checked | InterfaceSize(100) | Ctrl+0",
      "choice | OpenGL (graphics card) | enabled | checked | DrawWith(Direct3D)",
  };
  check(*app, "empty", lines);
}

TEST_F(MenusTest, TwoStoppedDownloadsOneQueued) {
  std::vector<model::Item> rows{row(1, "a.bin", model::Status::Stopped),
                                row(2, "b.bin", model::Status::Stopped)};
  auto app = with(std::move(rows));
  // Only download 1 is put in a queue, so the selection is mixed. The table then expects both
  // "Move to queue" and "Delete from queue" to be enabled.
  app->list.queues[0].items.push_back(1);
  const std::uint64_t both[] = {1, 2};
  // Two chosen rows also cover the entries meant for one download: Properties and Verify checksum
  // are expected to be disabled.
  app->list.selection.set_many(both);
  const std::string lines[] = {
      "item | R&edownload | disabled",
      "item | &Download Now | enabled",
      "submenu | Move to queue | enabled",
      "item | Delete from queue | enabled",
      "item | Properties | disabled",
      "item | Verify checksum... | disabled",
      // The name's ampersand shows as it is.
      "    item | Work && play | enabled | - | AddToQueue(2)",
      "item | Stop Work && play | enabled | - | StopQueue(2)",
      // The built-in queues cannot be deleted.
      "# popup 5 queue 1\nitem | Start now | enabled | - | StartQueue(1) | -\nitem | Stop | "
      "disabled | - | None | -\nseparator\nitem | Edit queue | enabled | - | EditQueue(1) | "
      "-\nitem | Schedule | enabled | - | ScheduleQueue(1) | -\nseparator\nitem | Delete | "
      "disabled | - | None",
      "item | Delete | enabled | - | DeleteQueue(2)",
  };
  check(*app, "two-stopped", lines);
}

// The counterpart to the stopped pair: the downloads are complete and in no queue, so the sub-menu
// is called "Add to queue" and not "Move to queue".
TEST_F(MenusTest, ThreeFinishedDownloads) {
  std::vector<model::Item> rows{row(1, "a.zip", model::Status::Complete),
                                row(2, "b.pdf", model::Status::Complete),
                                row(3, "c.iso", model::Status::Complete)};
  auto app = with(std::move(rows));
  const std::uint64_t all[] = {1, 2, 3};
  app->list.selection.set_many(all);
  // The last snippet runs over three lines on purpose: "Create new queue" directly after the
  // synchronization queue shows that no other queue is offered in between.
  const std::string lines[] = {
      "item | Extract | enabled",
      "item | &Delete All Completed | enabled",
      // Only the synchronizing queue takes finished downloads.
      "submenu | Add to queue | enabled | - | - | -\n    item | Synchronization queue | enabled "
      "| - | AddToQueue(1) | -\n    item | Create new queue",
  };
  check(*app, "three-finished", lines);
}

TEST_F(MenusTest, ARunningTorrentWithAnActionUnderWay) {
  model::Item t = row(1, "linux.iso", model::Status::Downloading);
  // The ends_first flag set here is what the ticked "First and last pieces first" line below
  // reflects.
  t.torrent = torrents::TorrentSpec{.hash = "0123abcd", .in_order = true, .ends_first = true};
  // The status alone isn't a running job; the live part is attached as well before the item moves
  // into the list.
  running(t);
  std::vector<model::Item> rows;
  rows.push_back(std::move(t));
  auto app = with(std::move(rows));
  // A recheck on a runtime that never runs stays under way.
  asio::io_context idle;
  // While the recheck is pending, Recheck, Reannounce and Add trackers are expected to be
  // disabled, but the piece order option stays enabled.
  app->work.torrents->act(idle.get_executor(), *app->item(1)->torrent,
                          torrents::Act{torrents::Act::Recheck{}}, {});
  app->list.selection.set(1);
  const std::string lines[] = {
      "item | Open | disabled",
      "item | Open folder | enabled",
      "item | Verify checksum... | enabled | - | VerifyChecksum | -\nsubmenu | Torrent | enabled",
      "    item | Recheck files | disabled",
      "    item | Reannounce | disabled",
      "    item | Add trackers... | disabled",
      "    item | First and last pieces first | enabled | checked",
      "item | &Pause All | enabled",
      "item | &Stop Download | enabled",
  };
  check(*app, "torrent-busy", lines);
}

TEST_F(MenusTest, AFinishedGalleryCanFetchWhatIsNew) {
  model::Item g = row(1, "album", model::Status::Complete);
  // An empty gallery spec is enough to mark the item as a gallery.
  g.gallery = model::GallerySpec{};
  std::vector<model::Item> rows;
  rows.push_back(std::move(g));
  auto app = with(std::move(rows));
  app->list.selection.set(1);
  // Although the item is complete, "Download Now" is enabled and carries the Resume command, so it
  // looks for new content and does not start over.
  const std::string lines[] = {
      "item | &Download Now | enabled | - | Resume",
      "item | Resume Download | enabled",
      "item | R&edownload | enabled",
  };
  check(*app, "gallery", lines);
}

TEST_F(MenusTest, AZoomBetweenStepsTicksTheNearest) {
  // 112% is no step of its own: it lies 2 away from 110 and 12 away from 100, so 110 gets the
  // tick. The zoom is set before the app is made and the table is built.
  context_->set_zoom_option(1.12F);
  auto app = with({});
  const std::string lines[] = {
      "choice | 110% | enabled | checked | InterfaceSize(110) | -",
      "choice | 100% | enabled | - | InterfaceSize(100) | Ctrl+0",
  };
  check(*app, "zoom-112", lines);
}

TEST_F(MenusTest, ThemeFilesAndAFollowedPywal) {
  auto app = with({});
  // The classic entry has no path and doesn't show up among the file themes in the expected block;
  // the two with paths do, in the order given here.
  app->list.theme_files = {{"classic", "Classic", std::nullopt},
                           {"pywal", "pywal", fs::path("/home/u/.cache/wal/colors.json")},
                           {"ocean", "Ocean", fs::path("/data/themes/ocean.toml")}};
  // The tick follows the theme's key, "ocean", and not its caption, "Ocean".
  app->list.settings.theme = "ocean";
  // Starts at the last built-in theme and ends at "Add a theme file…", so it fixes both separators
  // around the file themes. Without such files there is only one.
  const std::string lines[] = {
      "    choice | Emerald | enabled | - | Theme(\"emerald\") | -\n    separator\n    choice | "
      "pywal "
      "| enabled | - | Theme(\"pywal\") | -\n    choice | Ocean | enabled | checked | "
      "Theme(\"ocean\") | -\n    separator\n    item | Add a theme file…",
  };
  check(*app, "theme-files", lines);
}

// The "Draw with" explanation follows what runs, what was chosen and what failed before.
TEST(DrawWith, TheExplanationLines) {
  using renderer::Api;
  using renderer::Why;
  // The lines are the explanation expected below the two choices, top to bottom; an empty list
  // means that nothing needs explaining.
  struct Case {
    const char* name;
    DrawState state;
    std::vector<std::string> lines;
  };
  // Cases differ by one or two fields to show what each adds. Software drawing alone gives a
  // general line, and with NoAdapter as the reason that line is replaced by one naming the missing
  // driver, not joined by it.
  const Case cases[] = {
      {"unknown yet", {}, {}},
      {"running as chosen", {.running = Api::Direct3D}, {}},
      {"OpenGL chosen while the card runs",
       {.opengl_chosen = true, .running = Api::Direct3D},
       {"Applies the next time JVR starts"}},
      {"software adapter",
       {.running = Api::Direct3D, .software = true},
       {"OpenGL (graphics card) draws with OpenGL (software)"}},
      {"software adapter for lack of a driver",
       {.running = Api::Direct3D, .software = true, .gpu_failure = Why::NoAdapter},
       {"OpenGL (software): this graphics card has no OpenGL driver"}},
      {"the card failed, OpenGL draws",
       {.running = Api::OpenGl, .gpu_failure = Why::NoFirstFrame},
       {"OpenGL (graphics card) didn't start here: OpenGL draws",
        "Its first frame didn't show within 10 seconds"}},
      {"OpenGL failed, the card draws",
       {.opengl_chosen = true, .running = Api::Direct3D, .gl_failure = Why::TooOld},
       {"OpenGL here is too old to draw JVR"}},
      {"OpenGL failed on the software adapter",
       {.running = Api::Direct3D, .software = true, .gl_failure = Why::FrozeInDriver},
       {"OpenGL (graphics card) draws with OpenGL (software)",
        "OpenGL froze inside the graphics driver here"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Entries entries = draw_with_entries(c.state);
    // The two choices are read by index below, so a shorter list must end the test here.
    ASSERT_GE(entries.size(), 2u);
    const auto* gpu = std::get_if<MenuEntry::Radio>(&entries[0].kind);
    const auto* gl = std::get_if<MenuEntry::Radio>(&entries[1].kind);
    ASSERT_TRUE(gpu && gl);
    // Go by the command and not the caption: the choice labelled "OpenGL (graphics card)" is the
    // one that carries Api::Direct3D.
    EXPECT_EQ(gpu->cmd, Cmd::draw_with(Api::Direct3D));
    // The tick shows what was chosen, not what runs. When the card failed and OpenGL draws in its
    // place, the OpenGL choice is still expected to be unticked.
    EXPECT_EQ(gl->selected, c.state.opengl_chosen);
    std::vector<std::string> lines;
    // Whatever follows the two choices must be one separator at index 2 and then only text lines.
    for (std::size_t i = 2; i < entries.size(); ++i) {
      if (i == 2) {
        EXPECT_TRUE(entries[i].is_separator());
        continue;
      }
      const auto* line = std::get_if<MenuEntry::Item>(&entries[i].kind);
      ASSERT_TRUE(line);
      // An explanation is an ordinary item that is disabled and has no command, so it can be read
      // but not run.
      EXPECT_FALSE(line->enabled);
      EXPECT_EQ(line->cmd, Cmd(Cmd::Kind::None));
      lines.emplace_back(line->label);
    }
    // Compares whole texts, their number and their order, so an extra line fails as well as a
    // missing one.
    EXPECT_EQ(lines, c.lines);
  }
}

TEST_F(MenusTest, TheNamedContextMenuChoosesItsRowsAsARightClickWould) {
  struct Case {
    const char* name;
    bool rows;
    std::optional<PendingPopup> popup;  // kind, on_row and row only
    std::vector<std::uint64_t> selected;
  };
  // With rows, "context" picks download 1 and "context:all" selects all three but opens on the
  // last, 3. On an empty list only "context:blank" opens a popup, because the other two need a
  // row.
  const Case cases[] = {
      // The finished archive, not the last row.
      {"context", true, PendingPopup{.kind = PopupKind::list, .on_row = true, .row = 1}, {1}},
      {"context:blank", true, PendingPopup{.kind = PopupKind::list}, {}},
      {"context:all",
       true,
       PendingPopup{.kind = PopupKind::list, .on_row = true, .row = 3},
       {1, 2, 3}},
      {"context:blank", false, PendingPopup{.kind = PopupKind::list}, {}},
      {"context:all", false, std::nullopt, {}},
      {"context", false, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.rows ? " with rows" : " on an empty list"));
    std::vector<model::Item> rows;
    if (c.rows)
      rows = {row(1, "a.zip", model::Status::Complete), row(2, "b.bin", model::Status::Stopped),
              row(3, "c.bin", model::Status::Stopped)};
    auto app = with(std::move(rows));
    // Starts from a selection that no case expects, so a result can't be right merely because
    // nothing happened. For "context:blank" it has to be cleared.
    if (c.rows) app->list.selection.selected = {2};
    app->show_named(c.name);
    // Stops the test if only one side has a popup, since both are dereferenced below.
    ASSERT_EQ(app->popup.has_value(), c.popup.has_value());
    if (c.popup) {
      // Only these three fields are compared; the position plays no part here.
      EXPECT_EQ(app->popup->kind, c.popup->kind);
      EXPECT_EQ(app->popup->on_row, c.popup->on_row);
      EXPECT_EQ(app->popup->row, c.popup->row);
      EXPECT_EQ(app->list.selection.selected, c.selected);
    }
  }
}

TEST_F(MenusTest, ANewerPopupRequestReplacesTheOlder) {
  auto app = with({});
  app->open_popup({.kind = PopupKind::column, .x = 5, .y = 6});
  // The name is taken now because the next call overwrites the request it is made from.
  const std::string first = popup_name(*app->popup);
  app->drop_target_menu(40, 50);
  ASSERT_TRUE(app->popup);
  EXPECT_EQ(app->popup->kind, PopupKind::drop_target);
  // The probe hands this name to the popup it draws, so two requests with different names are told
  // apart even though they use the same slot.
  EXPECT_NE(popup_name(*app->popup), first);
  // No main window here: the position stays as given.
  EXPECT_EQ(app->popup->x, 40);
  EXPECT_EQ(app->popup->y, 50);
}

}  // namespace
}  // namespace skerrydownloadmanager::app
