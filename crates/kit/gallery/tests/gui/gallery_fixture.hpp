/*
 * Runs one GuiSession per test suite and, inside it, a gallery program per test that is driven
 * from outside and observed through dumps. A test calls start() first, since it fills window_,
 * which click() needs. After that, input goes out through key() and click(), and dump() waits for
 * its effect to show, so no fixed delays are needed between the two.
 */
#pragma once
// The gallery under Xvfb and openbox: one gallery at a time, its dumps, input through xdotool
// and its screenshots against tests/gui/refs.

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "jvr_test/gui_session.hpp"

namespace gallery_test {

using jvr_test::GuiSession;
using Json = GuiSession::Json;
using namespace std::chrono_literals;

inline const std::string kTitle = "winui-gallery";
inline constexpr const char* kBackground = "#f0f0f0";  // the classic theme's window colour
inline constexpr const char* kInk = "#000000";
inline constexpr const char* kFocusDots = "#0d0d0d";

class Gallery : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { session_ = new GuiSession(); }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }

  void start(const std::vector<std::string>& args,
             const std::map<std::string, std::string>& env = {}) {
    // Assignment alone would launch the new program before destroying the old one.
    program_.reset();  // one gallery at a time: they share a title
    program_ = session_->start(WINUI_GALLERY, args, env);
    ASSERT_TRUE(dump([](const Json&) { return true; })) << "the gallery drew no frame";
    // Input goes to the gallery only once it has the focus.
    window_ = session_->tool("xdotool", {"search", "--name", "^" + kTitle + "$"});
    // xdotool prints one id per line, so "41\n57\n" becomes "41"; with no line break, npos keeps
    // the whole string.
    window_ = window_.substr(0, window_.find('\n'));
    ASSERT_FALSE(window_.empty());
    session_->tool("xdotool", {"windowactivate", "--sync", window_});
    ASSERT_TRUE(dump([](const Json& w) { return w["focused"] == true; }))
        << "the gallery never got the focus";
  }

  // The first dump whose gallery window satisfies the predicate.
  std::optional<Json> dump(const GuiSession::Predicate& pred) {
    // The predicate runs only on dumps that hold the gallery's window, so it never has to check
    // for null.
    return session_->wait_dump([&](const Json& d) {
      const Json* w = GuiSession::window(d, kTitle);
      return w && pred(*w);
    });
  }
  static bool has_label(const Json& w, const std::string& label) {
    return GuiSession::node(w, [&](const Json& n) { return n["label"] == label; }) != nullptr;
  }
  // The pointer leads into the caller's dump, which must outlive it; null when no node matches.
  static const Json* labelled(const Json& w, const std::string& label) {
    return GuiSession::node(w, [&](const Json& n) { return n["label"] == label; });
  }
  static const Json* valued(const Json& w, const std::string& value) {
    return GuiSession::node(w, [&](const Json& n) { return n["value"] == value; });
  }
  void key(const std::string& keys) {
    session_->tool("xdotool", {"key", "--clearmodifiers", keys});
  }
  void click(int x, int y) {
    session_->tool("xdotool", {"mousemove", "--window", window_, std::to_string(x),
                               std::to_string(y), "click", "1"});
  }
  jvr_test::Png shot() {
    auto png = jvr_test::read_png(session_->shot_path());
    EXPECT_TRUE(png) << "no screenshot";
    // EXPECT does not stop the test, so a failed read yields an empty picture instead of
    // dereferencing an empty optional.
    return png.value_or(jvr_test::Png{});
  }
  ::testing::AssertionResult matches(const std::string& name) {
    return jvr_test::matches_reference(session_->shot_path(),
                                       std::filesystem::path(GALLERY_REFS) / (name + ".png"),
                                       std::filesystem::path(GALLERY_KEEP));
  }

  static GuiSession* session_;
  // Belongs to the fixture object, which gtest builds anew for each test, so it is destroyed
  // before the suite's session.
  std::unique_ptr<jvr_test::Child> program_;
  std::string window_;
};

inline GuiSession* Gallery::session_ = nullptr;

}  // namespace gallery_test
