// The icon pages of the gallery under Xvfb: every set with its file-type icons against the
// references, and a theme's own icon folder read back from the screen.
#include <gtest/gtest.h>

#include "gallery_fixture.hpp"
#include "jvr_test/temp_dir.hpp"

namespace gallery_test {
namespace {

const std::map<std::string, std::string> kNoSystemIcons{{"JVR_SYSTEM_ICONS", "0"}};

class Icons : public Gallery {
 protected:
  // Starts a page and waits until every picture on it is on the screen.
  void open(const std::string& page, const std::string& theme, bool dark) {
    std::vector<std::string> args{"--page", page,     "--theme",
                                  theme,    "--size", page == "icons" ? "780x330" : "920x130"};
    if (dark) args.push_back("--dark");
    start(args, kNoSystemIcons);
    const auto d = dump([](const Json& w) {
      const Json* n = GuiSession::node(w, [](const Json& n) {
        return n["label"].is_string() && n["label"].get<std::string>().starts_with("pictures ") &&
               n["label"] != "pictures loading";
      });
      return n != nullptr;
    });
    ASSERT_TRUE(d) << "the pictures never finished loading";
    EXPECT_TRUE(has_label(*GuiSession::window(*d, kTitle), "pictures ready"))
        << GuiSession::window(*d, kTitle)->dump();
  }
};

TEST_F(Icons, EverySetMatchesItsReferences) {
  struct Case {
    const char* theme;
    bool dark;
  } cases[] = {{"classic", false}, {"metro", false}, {"adwaita", false},
               {"breeze", false},  {"luna", false},  {"aero", false},
               {"aqua", false},    {"metro", true},  {"breeze", true}};
  for (const auto& c : cases)
    for (const std::string page : {"icons", "files"}) {
      const std::string name = page + "-" + c.theme + (c.dark ? "-dark" : "");
      SCOPED_TRACE(name);
      open(page, c.theme, c.dark);
      EXPECT_TRUE(matches(name));
      program_.reset();
    }
}

TEST_F(Icons, AThemesIconFolderPaintsInItsTextColour) {
  jvr_test::TempDir dir;
  std::filesystem::create_directories(dir / "mine/icons/16");
  jvr_test::write_file(dir / "mine.toml", "name = \"Mine\"\n\n[light]\ntext = \"#c03020\"\n");
  // A filled square in a neutral grey: recoloured to the text colour.
  jvr_test::write_file(dir / "mine/icons/16/cat-folder-symbolic.svg",
                       R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">)"
                       R"(<path fill="#2e3436" d="M0 0h16v16H0z"/></svg>)");
  open("files", (dir / "mine.toml").string(), false);
  // The closed folder is the page's first picture, at (8, 8) to (24, 24).
  EXPECT_EQ(shot().hex(16, 16), "#c03020");
  // The open folder, beside it, has no picture in the folder: the built-in one shows.
  EXPECT_NE(shot().hex(52, 16), "#c03020");
}

}  // namespace
}  // namespace gallery_test
