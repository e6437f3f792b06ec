#include "jvr_platform/clipboard.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "jvr_platform/clipboard_lock.hpp"
#include "jvr_test/gui_session.hpp"
#include "jvr_test/temp_dir.hpp"
#include "support.hpp"

namespace clip = jvr_platform::clipboard;
using desktop_test::until;
using namespace std::chrono_literals;

namespace {

// A clipboard the test sets; a read can be held at its start until the test lets it go.
class FakeSource : public clip::Source {
 public:
  void set(std::optional<std::string> text) {
    std::lock_guard lock(mutex_);
    text_ = std::move(text);
    ++sequence_;
  }
  void hold(bool on) {
    std::lock_guard lock(mutex_);
    held_ = on;
    cv_.notify_all();
  }
  int reads() const { return reads_; }
  bool reading() const { return reading_; }

  std::optional<std::string> text() override {
    std::unique_lock lock(mutex_);
    reading_ = true;
    cv_.wait(lock, [&] { return !held_; });
    reading_ = false;
    ++reads_;
    return text_;
  }
  std::uint64_t sequence() override {
    std::lock_guard lock(mutex_);
    return sequence_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::optional<std::string> text_;
  std::uint64_t sequence_ = 1;
  bool held_ = false;
  std::atomic<int> reads_{0};
  std::atomic<bool> reading_{false};
};

std::optional<std::string> wait_answer(clip::Reader& r, std::uint64_t ticket) {
  clip::Answer a = clip::Pending{};
  until([&] {
    a = r.answer(ticket);
    return !std::holds_alternative<clip::Pending>(a);
  });
  EXPECT_FALSE(std::holds_alternative<clip::Pending>(a)) << "ticket " << ticket << " unanswered";
  return std::holds_alternative<clip::Pending>(a) ? std::nullopt
                                                  : std::get<std::optional<std::string>>(a);
}

TEST(ClipboardReader, AsksBeforeAReadShareItAndAsksDuringItWaitForTheNext) {
  auto source = std::make_shared<FakeSource>();
  source->set("first");
  source->hold(true);
  clip::Reader reader(source, {});
  const auto a = reader.ask();
  ASSERT_TRUE(until([&] { return source->reading(); }));
  // Asked while the read of `a` is in progress: served by the next read, with the new text.
  const auto b = reader.ask();
  const auto c = reader.ask_quietly();
  source->set("second");
  source->hold(false);
  EXPECT_EQ(wait_answer(reader, a), "second");  // the held read sees the text set before it ends
  EXPECT_EQ(wait_answer(reader, c), "second");
  EXPECT_EQ(wait_answer(reader, b), "second");
  EXPECT_EQ(source->reads(), 2);
  // The answer stays until a newer read replaces it.
  EXPECT_EQ(wait_answer(reader, b), "second");
}

TEST(ClipboardReader, WakesTheWindowOnlyForAsksThatWantIt) {
  auto source = std::make_shared<FakeSource>();
  clip::Reader reader(source, {});
  std::atomic<int> passes{0};
  reader.set_ui_pass([&] { ++passes; });
  wait_answer(reader, reader.ask_quietly());
  EXPECT_EQ(passes, 0);
  wait_answer(reader, reader.ask());
  EXPECT_TRUE(until([&] { return passes == 1; }));
}

TEST(ClipboardReader, PrefillAnswersOnceAndCallbacksGetTheirAnswer) {
  auto source = std::make_shared<FakeSource>();
  source->set(std::nullopt);
  clip::Reader reader(source, {});
  clip::Prefill prefill(reader);
  std::optional<std::optional<std::string>> got;
  ASSERT_TRUE(until([&] { return (got = prefill.answer()).has_value(); }));
  EXPECT_EQ(*got, std::nullopt);  // answered: the clipboard held no text
  EXPECT_FALSE(prefill.answer().has_value());

  source->set("text");
  std::mutex m;
  std::optional<std::string> called;
  reader.when_answered(reader.ask(), [&](std::optional<std::string> t) {
    std::lock_guard lock(m);
    called = std::move(t);
  });
  EXPECT_TRUE(until([&] {
    std::lock_guard lock(m);
    return called == "text";
  }));
}

struct WatcherRig {
  std::shared_ptr<FakeSource> source = std::make_shared<FakeSource>();
  clip::Reader reader{source, {}};
  clip::Watcher watcher{reader, source, {.period = 5ms, .poll = 1ms, .limit = 2000ms}, {}};

  // The next offer; none when nothing comes within the limit.
  std::optional<std::string> next() {
    std::optional<std::string> got;
    until([&] { return (got = watcher.copied()).has_value(); });
    return got;
  }
  // Waits until the watcher has read the clipboard since now.
  void settle() {
    const int before = source->reads();
    until([&] { return source->reads() > before; });
  }
};

TEST(ClipboardWatcher, OffersEachNewTextOnceAndNeverTheOneThereAtTheStart) {
  WatcherRig rig;
  rig.source->set("already there");
  rig.watcher.watch(true);
  rig.settle();
  rig.source->set("  https://127.0.0.1:8000/a.zip\n");
  EXPECT_EQ(rig.next(), "https://127.0.0.1:8000/a.zip");
  // The same text copied again (a new sequence) is not offered: the next offer is the next text.
  rig.source->set("https://127.0.0.1:8000/a.zip");
  rig.settle();
  rig.source->set("https://127.0.0.1:8000/b.zip");
  EXPECT_EQ(rig.next(), "https://127.0.0.1:8000/b.zip");
  EXPECT_EQ(rig.watcher.copied(), std::nullopt);
}

TEST(ClipboardWatcher, SwitchingOffAndOnForgetsAndAnEmptyClipboardAtTheStartOffersTheNext) {
  WatcherRig rig;
  rig.source->set(std::nullopt);
  rig.watcher.watch(true);
  rig.settle();
  rig.source->set("one");
  EXPECT_EQ(rig.next(), "one");

  rig.watcher.watch(false);
  rig.source->set("two");
  rig.watcher.watch(true);
  rig.settle();  // "two" was there when watching began again: remembered, not offered
  rig.source->set("three");
  EXPECT_EQ(rig.next(), "three");
}

TEST(ClipboardWatcher, AReadSlowerThanTheLimitIsTriedAgainAndOfferedThen) {
  WatcherRig rig;
  rig.source->set("start");
  rig.watcher.watch(true);
  rig.settle();
  rig.source->hold(true);
  rig.source->set("late");
  ASSERT_TRUE(until([&] { return rig.source->reading(); }));
  rig.source->hold(false);
  EXPECT_EQ(rig.next(), "late");
}

TEST(ClipboardFileSource, ReadsTheFileAndItsTimeIsTheSequence) {
  jvr_test::TempDir dir;
  auto missing = clip::file_source(dir / "none.txt");
  EXPECT_EQ(missing->text(), std::nullopt);
  EXPECT_EQ(missing->sequence(), 0u);
  EXPECT_EQ(clip::file_source(std::nullopt)->sequence(), 0u);
  jvr_test::write_file(dir / "clip.txt", " https://a/x \n");
  auto file = clip::file_source(dir / "clip.txt");
  EXPECT_EQ(file->text(), " https://a/x \n");
  EXPECT_NE(file->sequence(), 0u);
}

// The X server's clipboard, owned by xclip.
class ClipboardX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (jvr_test::find_tool("xclip").empty()) GTEST_SKIP() << "xclip is not installed";
    session_ = std::make_unique<jvr_test::GuiSession>();
  }
  void TearDown() override {
    owner_.reset();
    session_.reset();
  }

  // xclip takes the clipboard with `bytes` offered as `target`.
  void copy(std::string_view bytes, const std::string& target = "UTF8_STRING") {
    auto next = std::make_unique<jvr_test::Child>(
        jvr_test::find_tool("xclip"),
        std::vector<std::string>{"-quiet", "-selection", "clipboard", "-t", target},
        jvr_test::Child::Options{.env = {{"DISPLAY", session_->display()}}});
    next->write_input(bytes);
    next->close_input();
    owner_ = std::move(next);
  }

  std::unique_ptr<jvr_test::GuiSession> session_;
  std::unique_ptr<jvr_test::Child> owner_;
};

TEST_F(ClipboardX11, ReadsUtf8StringLatin1AndIncrTransfers) {
  auto source = clip::x11_source(session_->display(), {});
  EXPECT_EQ(source->text(), std::nullopt);  // nobody owns the clipboard yet

  struct Case {
    const char* name;
    std::string bytes;
    std::string target;
    std::string expected;
  };
  const Case cases[] = {
      {"utf-8", "https://127.0.0.1:8000/ä.zip", "UTF8_STRING", "https://127.0.0.1:8000/ä.zip"},
      {"latin-1 only", "caf\xE9", "STRING", "café"},
      // Far over the server's request size, so xclip sends it in INCR chunks.
      {"incr", std::string(3 << 20, 'x') + "end", "UTF8_STRING", std::string(3 << 20, 'x') + "end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    copy(c.bytes, c.target);
    std::optional<std::string> got;
    EXPECT_TRUE(until([&] { return (got = source->text()) == c.expected; }))
        << "read " << (got ? got->substr(0, 80) : "nothing");
  }
}

TEST_F(ClipboardX11, HeldProgramLockMeansNoRead) {
  auto source = clip::x11_source(session_->display(), {});
  copy("text");
  ASSERT_TRUE(until([&] { return source->text() == "text"; }));
  std::vector<std::string> lines;
  auto logged =
      clip::x11_source(session_->display(),
                       [&](jvr_platform::LogLevel, std::string_view l) { lines.emplace_back(l); });
  auto held = jvr_platform::clipboard_lock();
  ASSERT_TRUE(held.owns_lock());
  EXPECT_EQ(logged->text(), std::nullopt);
  EXPECT_EQ(lines, std::vector<std::string>{
                       "clipboard: still in use elsewhere in JVR, not read or written"});
}

// Counts the reads of the X source it passes on.
class Counted : public clip::Source {
 public:
  explicit Counted(std::shared_ptr<clip::Source> inner) : inner_(std::move(inner)) {}
  std::optional<std::string> text() override {
    auto t = inner_->text();
    ++reads;
    return t;
  }
  std::uint64_t sequence() override { return inner_->sequence(); }
  std::atomic<int> reads{0};

 private:
  std::shared_ptr<clip::Source> inner_;
};

TEST_F(ClipboardX11, WatcherOffersACopiedLinkOnceButNotTheTextThereAtTheStart) {
  copy("there before");
  auto x = clip::x11_source(session_->display(), {});
  ASSERT_TRUE(until([&] { return x->text() == "there before"; }));
  auto source = std::make_shared<Counted>(x);
  clip::Reader reader(source, {});
  clip::Watcher watcher(reader, source, {}, {});  // the program's own timing
  std::atomic<int> passes{0};
  watcher.set_ui_pass([&] { ++passes; });
  watcher.watch(true);
  const auto next = [&] {
    std::optional<std::string> got;
    until([&] { return (got = watcher.copied()).has_value(); });
    return got;
  };
  const auto copy_and_wait_read = [&](std::string_view text) {
    const int before = source->reads;
    copy(text);
    ASSERT_TRUE(until([&] { return source->reads > before; }));
  };
  // The first look reads and only remembers "there before".
  ASSERT_TRUE(until([&] { return source->reads > 0; }));
  copy_and_wait_read("https://127.0.0.1:8000/a.zip");
  EXPECT_EQ(next(), "https://127.0.0.1:8000/a.zip");
  EXPECT_GE(passes, 1);
  copy_and_wait_read("https://127.0.0.1:8000/a.zip");
  EXPECT_EQ(watcher.copied(), std::nullopt);
  copy("https://127.0.0.1:8000/b.zip");
  EXPECT_EQ(next(), "https://127.0.0.1:8000/b.zip");
}

}  // namespace
