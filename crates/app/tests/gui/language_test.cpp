// The language window of the real program under Xvfb and openbox: its first-run form at the
// start, its search, keys and choice, and its View > Language form.
#include <gtest/gtest.h>

#include "program_fixture.hpp"

namespace {

using namespace program_test;

const std::string kFirstRun = "Choose a language";

using jvr_test::plain;

// Walks the node tree depth first, so the rows come out in the order the window lists them. The
// pointers lead into `w`, so the dump it came from must outlive the result.
std::vector<const Json*> options(const Json& w) {
  std::vector<const Json*> out;
  std::function<void(const Json&)> walk = [&](const Json& nodes) {
    for (const Json& n : nodes) {
      if (n["role"] == "list box option") out.push_back(&n);
      walk(n["children"]);
    }
  };
  walk(w["nodes"]);
  return out;
}

std::vector<std::string> option_labels(const Json& w) {
  std::vector<std::string> out;
  for (const Json* n : options(w))
    out.push_back(plain((*n)["label"]));
  return out;
}

class LanguageTest : public ProgramTest {
 protected:
  // Waits until the window's options read `labels`.
  bool rows_are(const std::string& title, const std::vector<std::string>& labels) {
    // The whole list must match in order and number, so a dump drawn before the search has
    // narrowed the rows only prolongs the wait.
    return dump_of(title, [&](const Json& w) { return option_labels(w) == labels; }).has_value();
  }
  // Clears the box before typing; without that a search for "pt" after "deu" would look for
  // "deupt". An empty text only clears.
  void search(const std::string& window, const std::string& text) {
    key("ctrl+a");
    key("BackSpace");
    if (!text.empty()) session_->tool("xdotool", {"type", "--window", window, text});
  }
};

TEST_F(LanguageTest, TheFirstRunAsksAtTheStartAndSavesTheChoice) {
  // With `language_asked` false the program asks at its start; the other test sets it true and has
  // to open the window itself.
  write_list({{"show_progress", false}, {"language_asked", false}, {"helpers_asked", true}});
  program_ = session_->start(JVR_APP_PROGRAM, {}, env());
  ASSERT_TRUE(log_has("first frame drawn, ")) << log();
  const std::string window = focused_window(kFirstRun);
  ASSERT_FALSE(window.empty()) << log();
  const auto first = dump_of(kFirstRun, [](const Json& w) { return !options(w).empty(); });
  ASSERT_TRUE(first);
  const auto all = option_labels(*GuiSession::window(*first, kFirstRun));
  EXPECT_TRUE(std::ranges::none_of(all, [](const std::string& l) {
    return l.starts_with("System language");
  })) << "the first run has no system row";

  // Page Down from the first row selects the fourteenth.
  key("ctrl+Home");
  key("Page_Down");
  EXPECT_TRUE(dump_of(kFirstRun, [](const Json& w) {
    // The first selected row decides. A dump from before the key was handled still has another
    // position there, gives false and is waited past.
    for (const Json* n : options(w))
      if ((*n)["selected"] == true) return (*n)["position_in_set"] == 14;
    return false;
  })) << "no fourteenth row selected";

  search(window, "deu");
  EXPECT_TRUE(rows_are(kFirstRun, {"Deutsch, German"}));
  search(window, "pt");
  // Neither label contains the letters "pt", so the search has to match more than the text the
  // rows show.
  EXPECT_TRUE(rows_are(kFirstRun, {"Português (Brasil), Portuguese (Brazil)",
                                   "Português (Portugal), Portuguese (Portugal)"}));
  search(window, "zzz");
  EXPECT_TRUE(dump_of(kFirstRun, [](const Json& w) {
    const Json* ok = GuiSession::node(w, [](const Json& n) { return n["label"] == "OK"; });
    return options(w).empty() && ok && (*ok)["enabled"] == false &&
           labelled(w, "No language matches.");
  })) << "no empty list with OK disabled";

  // Narrows the list back to one row, so that Return has only German to take.
  search(window, "deu");
  ASSERT_TRUE(rows_are(kFirstRun, {"Deutsch, German"}));
  key("Return");
  ASSERT_TRUE(window_gone(kFirstRun));
  Json settings;
  EXPECT_TRUE(jvr_test::until([&] {
    // Parsing without exceptions turns a missing or half-written file into a value that is no
    // object, which counts as not yet saved and is read again.
    const Json list = Json::parse(read_or_empty(data() / "downloads.json"), nullptr, false);
    if (!list.is_object()) return false;
    settings = list["settings"];
    return settings.value("language", "") == "de" && settings.value("language_asked", false);
  })) << settings.dump();
}

TEST_F(LanguageTest, ViewLanguageOpensTheWindowWithTheSystemRowFirst) {
  start({{"show_progress", false}, {"language_asked", true}, {"helpers_asked", true}});
  second_start_with({"/show", "language"});
  const auto shown = dump_of("Language", [](const Json& w) { return !options(w).empty(); });
  ASSERT_TRUE(shown) << log();
  const auto labels = option_labels(*GuiSession::window(*shown, "Language"));
  ASSERT_FALSE(labels.empty());
  EXPECT_TRUE(labels.front().starts_with("System language")) << labels.front();
  // Escape leaves the language as it was.
  ASSERT_FALSE(focused_window("Language").empty());
  key("Escape");
  EXPECT_TRUE(window_gone("Language"));
}

}  // namespace
