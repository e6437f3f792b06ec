/*
 * Checks the tray menu as plain data, with no icon on screen: its texts, its check marks and the
 * commands behind its entries. Two views of the same entries are used: labelled() gives those with
 * a source text to translate, children included, while entries() gives the top level by position.
 * The fixed indexes 5, 7 and 13 therefore depend on the menu's order.
 */
#include "skerrydownloadmanager/tray/menu.hpp"

#include <gtest/gtest.h>

#include "skerrydownloadmanager/i18n/i18n.hpp"

namespace skerrydownloadmanager::tray {
namespace {

TEST(TrayMenu, HoldsThirteenLabelledEntriesInOrder) {
  Menu menu(true);
  std::vector<std::string> sources;
  for (const Entry* e : menu.labelled())
    sources.push_back(e->source);
  EXPECT_EQ(sources,
            (std::vector<std::string>{"Open Skerry Download Manager", "Add new download",
                                      "Add batch download", "Add batch download from clipboard",
                                      "Downloads in progress", "Speed Limiter", "Turn on",
                                      "Turn off", "Scheduler", "Start main download queue",
                                      "Stop main download queue", "Options", "Exit"}));
  const auto& limiter = menu.entries()[7];
  ASSERT_EQ(limiter.children.size(), 2u);
  // The constructor's argument is the state of the limiter, and the two children always show
  // opposite marks.
  EXPECT_TRUE(limiter.children[0].checked);
  EXPECT_FALSE(limiter.children[1].checked);
  menu.set_limiter(false);
  EXPECT_FALSE(menu.entries()[7].children[0].checked);
  EXPECT_TRUE(menu.entries()[7].children[1].checked);
  // Thirteen labelled entries less the limiter's two children leave eleven at the top, yet Exit is
  // at index 13: the positions also count entries without a source text.
  EXPECT_EQ(menu.entries()[13].cmd, TrayCmd{TrayCmd::Kind::Exit});
}

TEST(TrayMenu, RelabelTranslatesEveryLabelledEntryAgain) {
  Menu menu(false);
  menu.set_in_progress({{7, "a.zip"}});
  // Labels as an earlier language left them.
  for (const Entry* e : menu.labelled())
    const_cast<Entry*>(e)->label = "stale";
  menu.relabel();
  for (const Entry* e : menu.labelled()) {
    SCOPED_TRACE(e->source);
    EXPECT_EQ(e->label, i18n::t(e->source));
  }
  EXPECT_EQ(menu.entries()[5].children[0].label, "a.zip");  // names stay as they are
}

TEST(TrayMenu, InProgressEntriesShowTheirDownloadAndCommandsHaveTheirNames) {
  Menu menu(true);
  // With no download running the entry is disabled, and an empty list further down disables it
  // again.
  EXPECT_FALSE(menu.entries()[5].enabled);
  menu.set_in_progress({{7, "a.zip"}, {9, "b.iso"}});
  const Entry& in_progress = menu.entries()[5];
  EXPECT_TRUE(in_progress.enabled);
  ASSERT_EQ(in_progress.children.size(), 2u);
  // The command carries the id of the download, not its position in the list.
  EXPECT_EQ(in_progress.children[1].cmd, (TrayCmd{TrayCmd::Kind::ShowDownload, 9}));
  EXPECT_EQ(in_progress.children[1].cmd->debug(), "ShowDownload(9)");
  EXPECT_EQ(TrayCmd{TrayCmd::Kind::Toggle}.debug(), "Toggle");
  menu.set_in_progress({});
  EXPECT_FALSE(menu.entries()[5].enabled);
}

}  // namespace
}  // namespace skerrydownloadmanager::tray
