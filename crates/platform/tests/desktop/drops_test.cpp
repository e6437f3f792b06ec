/*
 * Checks what a drop on one of the program's windows yields, first through the bare reading
 * function and then over a real X server. The table test hands the reader a set of types and a
 * callback that fetches their bytes, so it needs no display. The fixture tests open a window in a
 * session of their own, register it with the target and let a simulated drag source enter, move,
 * drop or leave. The window takes part only once the target is ready and the window has its
 * XdndProxy property, so setup waits for both.
 */
#include "jvr_platform/drops.hpp"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include "jvr_test/gui_session.hpp"
#include "support.hpp"
#include "xdnd_source.hpp"

namespace drops = jvr_platform::drops;
using desktop_test::until;
using Texts = std::vector<std::string>;

namespace {

// Writes each code unit low byte first, so U+00E4 becomes the bytes E4 00. Surrogates are not
// checked, which lets a case feed the reader half a pair.
std::string utf16le(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) {
    out += char(c & 0xFF);
    out += char(c >> 8);
  }
  return out;
}

TEST(DropRead, TakesTheFirstTypeWithAnAddressElseTheFilePaths) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> data;
    Texts expected;
  };
  const Case cases[] = {
      {"links among words",
       {{"text/plain", "https://a/x ftp://b/y word"}},
       {"https://a/x", "ftp://b/y"}},
      {"schemes in any case keep their case",
       {{"UTF8_STRING", "HTTPS://A/x\nmagnet:?xt=urn:btih:1 ftps://c/z"}},
       {"HTTPS://A/x", "magnet:?xt=urn:btih:1", "ftps://c/z"}},
      {"a bare host name", {{"text/plain", "example.com"}}, {}},
      {"files become paths",
       {{"text/uri-list", "# two files\r\nfile:///tmp/a%20b.txt\r\nfile://localhost/tmp/c\r\n"}},
       {"/tmp/a b.txt", "/tmp/c"}},
      {"a file on another host is not ours", {{"text/uri-list", "file://far/tmp/a\r\n"}}, {}},
      {"an address wins over files",
       {{"text/uri-list", "file:///tmp/a\r\n"}, {"text/plain", "see http://h/p"}},
       {"http://h/p"}},
      {"moz-url first, UTF-16 with its title",
       {{"text/x-moz-url", utf16le(u"https://m/\u00e4\nTitle")}, {"text/plain", "https://other/"}},
       {"https://m/ä"}},
      {"an unpaired half",
       {{"text/x-moz-url", utf16le(u"https://m/\xD800x")}},
       {"https://m/\uFFFDx"}},
      {"uri-list before plain text",
       {{"text/plain", "https://plain/"}, {"text/uri-list", "https://listed/\r\n"}},
       {"https://listed/"}},
      {"types not read", {{"text/html", "<a href=\"https://a/\">a</a>"}}, {}},
  };
  // The map hands out its keys sorted, so text/plain is offered ahead of text/uri-list and
  // text/x-moz-url. A reader that simply took the first type offered would fail the cases that
  // prefer one of those two.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> offered;
    for (const auto& [type, bytes] : c.data)
      offered.push_back(type);
    Texts fetched_types;
    const Texts got =
        drops::read(offered, [&](std::string_view type) -> std::optional<std::string> {
          fetched_types.emplace_back(type);
          // at() throws for a type that was not offered, so a reader that asks for one fails the
          // test.
          return c.data.at(std::string(type));
        });
    EXPECT_EQ(got, c.expected);
  }
}

class DropsX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    session_ = std::make_unique<jvr_test::GuiSession>();
    d_ = XOpenDisplay(session_->display().c_str());
    ASSERT_TRUE(d_);
    // Stands in for one of the program's windows.
    window_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 56, 56, 0, 0, 0);
    // The target gets the display's name, not this connection, so the server must know the window
    // before the target is told its id.
    XSync(d_, False);
    target_ = std::make_unique<drops::Target>(session_->display(), [this] { ++passes_; });
    target_->add(window_);
    ASSERT_TRUE(until([&] { return target_->ready() && proxied(); }));
  }
  // Also runs when an assertion in SetUp failed, hence the check of d_. The session goes last
  // because the target and the connection both use its display.
  void TearDown() override {
    target_.reset();
    if (d_) XCloseDisplay(d_);
    session_.reset();
  }
  // Asks for a single 32-bit unit of any type. Without the property n stays 0.
  bool proxied() {
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(d_, window_, XInternAtom(d_, "XdndProxy", False), 0, 1, False,
                       AnyPropertyType, &type, &format, &n, &after, &data);
    if (data) XFree(data);
    return n == 1;
  }

  std::unique_ptr<jvr_test::GuiSession> session_;
  Display* d_ = nullptr;
  ::Window window_ = 0;
  // Declared before target_, whose callback counts here, so it is destroyed after it.
  std::atomic<int> passes_{0};
  std::unique_ptr<drops::Target> target_;
};

TEST_F(DropsX11, DropsGiveTheirTextsAndRefusedDragsGiveNothing) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> data;
    bool silent;
    Texts expected;
  };
  // An XdndEnter message has room for three types, so a source with four has to list them in a
  // property. The capped case offers 10 + 2,097,152 bytes.
  const Case cases[] = {
      {"two links",
       {{"text/plain", "https://a/x ftp://b/y word"}},
       false,
       {"https://a/x", "ftp://b/y"}},
      {"file uris",
       {{"text/uri-list", "file:///tmp/one\r\nfile:///tmp/t%C3%A9\r\n"}},
       false,
       {"/tmp/one", "/tmp/té"}},
      {"more than three types",
       {{"text/html", "x"},
        {"text/x-moz-url", utf16le(u"https://moz/\nt")},
        {"STRING", "y"},
        {"text/plain", "https://plain/"}},
       false,
       {"https://moz/"}},
      {"a bare host name", {{"text/plain", "example.com"}}, false, {}},
      {"a source that never gives its data", {{"text/plain", "https://a/x"}}, true, {}},
      {"more than the cap", {{"text/plain", "https://a/" + std::string(2 << 20, 'x')}}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    desktop_test::XdndSource source(session_->display(), c.data, c.silent);
    // A drag with nothing to give is refused from enter to drop, so the expected texts also decide
    // each answer.
    const bool accept = !c.expected.empty();
    EXPECT_EQ(source.enter(window_), accept);
    EXPECT_EQ(target_->hovering(window_), accept);
    EXPECT_EQ(source.move(), accept);  // answered from the first read
    EXPECT_EQ(source.drop(), accept);
    EXPECT_FALSE(target_->hovering(window_));
    EXPECT_EQ(target_->take(window_), c.expected);
    // The first take empties the store, so one drop is not handled twice.
    EXPECT_TRUE(target_->take(window_).empty());
  }
  EXPECT_GT(passes_, 0);
}

TEST_F(DropsX11, LeavingClearsTheHoverAndARemovedWindowIsNoTargetAnyMore) {
  desktop_test::XdndSource source(session_->display(), {{"text/plain", "https://a/x"}});
  EXPECT_EQ(source.enter(window_), true);
  EXPECT_TRUE(target_->hovering(window_));
  source.leave();
  EXPECT_TRUE(until([&] { return !target_->hovering(window_); }));
  EXPECT_TRUE(target_->take(window_).empty());

  // The window itself lives on; only its proxy property has to go.
  target_->remove(window_);
  EXPECT_TRUE(until([&] { return !proxied(); }));
}

}  // namespace
