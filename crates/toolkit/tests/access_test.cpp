/*
 * Tests the accessibility side of the toolkit: the tree that controls describe themselves into,
 * its JSON dump, and the actions that come back as lines of text. Most tests run frames through a
 * harness with a small drawing function, then compare the dump or the tree with what was
 * described. The action test closes the circle: a queued line reaches the next pass as an event,
 * the control answers it, and the dump shows the announcement. Two further tests cover the file
 * helpers, for reading appended lines and replacing a file whole.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "harness.hpp"
#include "jvr_test/temp_dir.hpp"
#include "jvr_toolkit/test_hooks.hpp"

namespace {

using tktest::box;

const tk::Id kGroup = tk::Id::of("group");
const tk::Id kAccessButton = tk::Id::of("button");
const tk::Id kOther = tk::Id::of("other");

// The group is entered and left before it has a role or label, then filled, then entered again for
// the check box. The tests expect this to give one group node with one child, and the button
// beside it at the top level.
void body(tk::Ui& ui) {
  ui.access().push_parent(kGroup);
  ui.access().node(kGroup);
  ui.access().pop_parent();
  ui.access().fill(kGroup, {.role = tk::Role::list_box, .label = "Files"});
  ui.access().push_parent(kGroup);
  tk::Response r = ui.interact(box(1, 2, 30, 40), kAccessButton, tk::Sense::clicks());
  ui.describe(r, {.role = tk::Role::check_box, .label = "Keep", .selected = true});
  ui.access().pop_parent();
  tk::Response o = ui.interact(box(50, 2), kOther, tk::Sense::clicks());
  ui.describe(o, {.role = tk::Role::button, .label = "Go"});
  // Announced only in a pass that sees the click, so the dump's events tell whether a queued
  // action really reached the control.
  if (o.clicked) ui.access().announce(tk::AccessEventKind::click, o.id, {.label = "Go"});
}

TEST(AccessDump, NestsChildrenAndKeepsKeyOrder) {
  tktest::Harness h;
  h.root().info().title = "main";
  h.frame({}, body);
  // ordered_json keeps the keys as written; plain nlohmann::json sorts them and would hide a
  // change of order.
  const auto dump = nlohmann::ordered_json::parse(tk::access_dump(h.ctx));
  EXPECT_EQ(dump["frame"], 1);
  ASSERT_EQ(dump["windows"].size(), 1u);
  const auto& w = dump["windows"][0];
  std::vector<std::string> keys;
  for (const auto& [k, v] : w.items())
    keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"title", "viewport", "focused", "tooltip", "nodes",
                                            "events"}));
  EXPECT_EQ(w["viewport"], tk::hex_id(tk::Context::root_id()));
  // Sixteen digits hold a 64-bit id with its leading zeros.
  EXPECT_EQ(w["viewport"].get<std::string>().size(), 16u);
  // Only the group and the button count here; the check box is inside the group.
  ASSERT_EQ(w["nodes"].size(), 2u) << w.dump();
  const auto& group = w["nodes"][0];
  EXPECT_EQ(group["role"], "list box");
  EXPECT_EQ(group["label"], "Files");
  ASSERT_EQ(group["children"].size(), 1u);
  const auto& check = group["children"][0];
  EXPECT_EQ(check["parent"], tk::hex_id(kGroup));
  EXPECT_EQ(check["role"], "check box");
  EXPECT_EQ(check["selected"], true);
  // The box is given as place and size but dumped as two corners: 1 + 30 = 31 and 2 + 40 = 42.
  EXPECT_EQ(check["rect"], nlohmann::json::parse("[1.0,2.0,31.0,42.0]"));
  // The button was described without a selected state, which is dumped as null and not as false.
  EXPECT_EQ(w["nodes"][1]["selected"], nullptr);
}

TEST(AccessActions, LinesBecomeRequestsOfTheNextPass) {
  tktest::Harness h;
  h.root().info().title = "main";
  h.frame({}, body);
  // Two stages can refuse a line. An unknown action, a missing label or text that is not JSON
  // fails to parse; a well-formed line that names no window or node of the last frame parses but
  // is not queued.
  struct Case {
    const char* line;
    bool parses;
    bool queues;
  } cases[] = {
      {R"({"window":"main","label":"Go","action":"click"})", true, true},
      {R"({"window":"main","label":"Keep","action":"set-value","value":"x"})", true, true},
      {R"({"window":"other","label":"Go","action":"click"})", true, false},
      {R"({"window":"main","label":"Nothing","action":"click"})", true, false},
      {R"({"window":"main","label":"Go","action":"press"})", false, false},
      {R"({"window":"main","action":"click"})", false, false},
      {R"(not json)", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    auto request = tk::parse_action(c.line);
    ASSERT_EQ(request.has_value(), c.parses);
    if (!request) continue;
    EXPECT_EQ(tk::queue_action(h.ctx, *request).has_value(), c.queues);
  }
  std::vector<tk::ev::Accessibility> seen;
  h.frame({}, [&](tk::Ui& ui) {
    // The events are read before body runs, as the pass receives them.
    for (const tk::Event& e : ui.events())
      if (const auto* a = std::get_if<tk::ev::Accessibility>(&e)) seen.push_back(*a);
    body(ui);
  });
  // Two of the seven lines were queued, and they arrive in the order of the table.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], (tk::ev::Accessibility{kOther, tk::ev::Action::Click, ""}));
  EXPECT_EQ(seen[1], (tk::ev::Accessibility{kAccessButton, tk::ev::Action::SetValue, "x"}));
  // Passed to both dumps below, since it carries announcements from one to the next.
  tk::KeptAnnouncements kept;
  const auto dump = nlohmann::json::parse(tk::access_dump(h.ctx, &kept));
  ASSERT_EQ(dump["windows"][0]["events"].size(), 1u);
  EXPECT_EQ(dump["windows"][0]["events"][0]["kind"], "click");
  EXPECT_EQ(dump["windows"][0]["events"][0]["node"], tk::hex_id(kOther));
  // The pass after the click announces nothing: the dump that keeps announcements still
  // shows the click, the plain one does not.
  h.frame({}, body);
  EXPECT_EQ(nlohmann::json::parse(tk::access_dump(h.ctx, &kept))["windows"][0]["events"],
            dump["windows"][0]["events"]);
  EXPECT_TRUE(nlohmann::json::parse(tk::access_dump(h.ctx))["windows"][0]["events"].empty());
}

// Names and values come from servers, peers and files as often as from the program: a screen
// reader and the dump get them as the window draws them, however a control described itself.
TEST(AccessDump, NamesValuesAnnouncementsAndTooltipsAreInTheirVisibleForm) {
  tktest::Harness h;
  h.root().info().title = "main";
  struct Case {
    std::string given;
    std::string shown;
  } cases[] = {
      {"plain", "plain"},
      {"\x1b]0;pwned\x07\x1b[31mEVIL", "\\x1b]0;pwned\\x07\\x1b[31mEVIL"},
      {"c1\xc2\x9b raw\x9b del\x7f", "c1\\u{9b} raw\\x9b del\\x7f"},
      {"\u2068a\u202eb\u2069", "\u2068a\\u{202e}b\u2069"},
      {"two\nlines", "two\nlines"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    // The same text goes in as label, value, announcement and drawn text, so each way into the
    // dump is checked with each case.
    h.frame({}, [&](tk::Ui& ui) {
      tk::Response r = ui.interact(box(1, 2, 30, 40), kAccessButton, tk::Sense::clicks());
      ui.describe(r, {.role = tk::Role::combo_box, .label = c.given, .value = c.given});
      ui.access().announce(tk::AccessEventKind::focus, r.id, {.label = c.given, .value = c.given});
      ui.text_at({0, 0}, c.given);
    });
    const auto dump = nlohmann::json::parse(tk::access_dump(h.ctx));
    const auto& w = dump["windows"][0];
    EXPECT_EQ(w["nodes"][0]["label"], c.shown);
    EXPECT_EQ(w["nodes"][0]["value"], c.shown);
    EXPECT_EQ(w["events"][0]["label"], c.shown);
    EXPECT_EQ(w["events"][0]["value"], c.shown);
    EXPECT_EQ(w["tooltip"], c.shown);
    // An action names the node as the dump showed it.
    EXPECT_TRUE(tk::queue_action(h.ctx, {"main", c.shown, tk::ev::Action::Click, ""}));
  }
}

TEST(AppendedLines, GivesOnlyWholeNewLines) {
  jvr_test::TempDir dir;
  const auto path = dir.path() / "actions";
  tk::AppendedLines lines(path);
  EXPECT_TRUE(lines.take().empty());  // no file yet
  std::ofstream out(path, std::ios::binary);
  // Flushed so that the reader, which opens the file on its own, finds the bytes. The "tw" has no
  // newline yet and must be held back.
  out << "one\ntw" << std::flush;
  EXPECT_EQ(lines.take(), std::vector<std::string>{"one"});
  // Completes "two" from both writes; the empty line after it is not reported.
  out << "o\n\nthree\n" << std::flush;
  EXPECT_EQ(lines.take(), (std::vector<std::string>{"two", "three"}));
  EXPECT_TRUE(lines.take().empty());
}

TEST(WriteAndRename, ReplacesTheWholeFile) {
  jvr_test::TempDir dir;
  const auto path = dir.path() / "dump.json";
  ASSERT_TRUE(tk::write_and_rename(path, "first, longer"));
  // Shorter than the first text, so that leftovers of an overwrite in place would show up.
  ASSERT_TRUE(tk::write_and_rename(path, "second"));
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "second");
  // The temporary file must be gone once the rename is done.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "dump.json.part"));
  // A directory that does not exist makes the write fail with a false result and is not created.
  EXPECT_FALSE(tk::write_and_rename(dir.path() / "missing" / "x", "y"));
}

// Two controls of one role and name on a page are told apart by the caption each sits beside
// or under; a name that is already unique, and a label, stay as they are.
TEST(AccessTree, SameNamedControlsTakeTheirGroupsCaption) {
  tktest::Harness h;
  h.frame({}, [](tk::Ui& ui) {
    // Boxes are x, y, width and height. This caption ends at x 70 on the row of the first button,
    // which starts at 80; the next one ends at y 113, above the second button at 120.
    ui.access().add_caption("Save to:", box(10, 10, 60, 13));
    ui.access().add_caption("Temporary folder", box(10, 100, 120, 13));
    ui.access().add_caption("Browse", box(300, 10, 30, 13));  // its own caption tells nothing
    const auto control = [&](const char* key, tk::Rect r, tk::Role role, const char* label) {
      const tk::Response resp = ui.interact(r, tk::Id::of(key), tk::Sense::clicks());
      ui.describe(resp, {.role = role, .label = label});
    };
    control("beside", box(80, 8, 60, 21), tk::Role::button, "Browse");
    control("under", box(200, 120, 60, 21), tk::Role::button, "Browse");
    control("alone", box(200, 160, 60, 21), tk::Role::button, "Default");
    control("label a", box(10, 200, 60, 13), tk::Role::label, "Note");
    control("label b", box(10, 220, 60, 13), tk::Role::label, "Note");
  });
  struct Case {
    const char* key;
    const char* label;
  };
  // The caption is added after a comma and without its colon: "Browse" beside "Save to:" becomes
  // "Browse, Save to". The two notes share a name too, but as labels they stay unchanged.
  const Case cases[] = {{"beside", "Browse, Save to"},
                        {"under", "Browse, Temporary folder"},
                        {"alone", "Default"},
                        {"label a", "Note"},
                        {"label b", "Note"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const tk::AccessNode* n = h.root().access().find(tk::Id::of(c.key));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->label, c.label);
  }
}

}  // namespace
