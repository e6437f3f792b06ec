/*
 * Checks what the context does around each pass: turning keys into clipboard events, running a
 * discarded pass again, forgetting viewports, calling plugins, and deciding when the next frame is
 * due. State shows up across frames, so most tests run several in a row and collect what the
 * bodies saw in captured variables. Clipboard answers, repaint requests and texture uploads come
 * from other threads here. Those threads are joined before the counts are checked, so that the
 * results don't depend on timing.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "harness.hpp"

namespace {

using tktest::press;

// Keeps the pasted texts in event order and skips other events, so a test can tell a paste apart
// from whatever else came in the pass.
std::vector<std::string> pastes(const std::vector<tk::Event>& events) {
  std::vector<std::string> out;
  for (const tk::Event& e : events)
    if (const auto* p = std::get_if<tk::ev::Paste>(&e)) out.push_back(p->text);
  return out;
}

// Answers each request from a thread of its own, as the clipboard reader does.
struct ThreadedSource : tk::PasteSource {
  std::vector<std::jthread> threads;
  int asked = 0;
  // Returns at once, before the answer is given, so the thread takes its own copy of `answer`.
  // Counting happens here and not in the thread, which is why `asked` can be a plain int.
  void request(tk::PasteAnswer answer) override {
    ++asked;
    threads.emplace_back([answer] { answer.give("pasted text"); });
  }
};

TEST(Paste, AnAnswerFromAnotherThreadArrivesInTheAskingViewportsNextPass) {
  tktest::Harness h;
  auto source = std::make_shared<ThreadedSource>();
  h.ctx.set_paste_source(source);
  // Atomic because the wake may come from the answering thread.
  std::atomic<int> wakes = 0;
  h.ctx.set_waker([&](std::chrono::milliseconds) { ++wakes; });

  const tk::Id child = tk::Id::of("child");
  std::vector<tk::Event> root_events, child_events;
  auto draw = [&](tk::Ui& ui) {
    root_events = ui.events();
    ui.show_viewport_immediate(child, {}, [&](tk::Ui& c) { child_events = c.events(); });
  };
  h.frame({}, draw);
  // Queued for the child and not the root, so the paste request belongs to the child's viewport.
  h.ctx.queue_event(child, press(tk::Key::V, {.ctrl = true}));
  h.frame({}, draw);
  EXPECT_EQ(source->asked, 1);
  EXPECT_TRUE(child_events.empty());  // the key became the request
  // After the joins the answer has surely been given, so the wake count and the next frame's
  // events are settled.
  for (auto& t : source->threads)
    t.join();
  EXPECT_EQ(wakes, 1);

  h.frame({}, draw);
  EXPECT_EQ(pastes(child_events), std::vector<std::string>{"pasted text"});
  EXPECT_TRUE(pastes(root_events).empty());
  // The paste is delivered once; a further frame must not bring it again.
  h.frame({}, draw);
  EXPECT_TRUE(pastes(child_events).empty());
}

TEST(Paste, ShiftInsertAsksToo_AndWithoutASourceTheKeysStayKeys) {
  {
    tktest::Harness h;
    auto source = std::make_shared<ThreadedSource>();
    h.ctx.set_paste_source(source);
    h.frame({press(tk::Key::Insert, {.shift = true})}, [](tk::Ui&) {});
    EXPECT_EQ(source->asked, 1);
    for (auto& t : source->threads)
      t.join();
  }
  // A second harness without a paste source, so Ctrl+V has nobody to ask and reaches the body as
  // an ordinary key.
  tktest::Harness h;
  std::vector<tk::Event> seen;
  h.frame({press(tk::Key::V, {.ctrl = true})}, [&](tk::Ui& ui) { seen = ui.events(); });
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(tk::is_key_press(seen[0], tk::Key::V, {.ctrl = true}));
}

TEST(Frame, CopyAndCutKeysBecomeTheirEvents) {
  tktest::Harness h;
  std::vector<tk::Event> seen;
  // The last C has no Ctrl and must stay a key, with the order of the three unchanged.
  h.frame({press(tk::Key::C, {.ctrl = true}), press(tk::Key::X, {.ctrl = true}), press(tk::Key::C)},
          [&](tk::Ui& ui) { seen = ui.events(); });
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<tk::ev::Copy>(seen[0]));
  EXPECT_TRUE(std::holds_alternative<tk::ev::Cut>(seen[1]));
  EXPECT_TRUE(tk::is_key_press(seen[2], tk::Key::C));
}

TEST(Frame, ADiscardedPassRunsOnceMoreWithNoEvents) {
  tktest::Harness h;
  std::vector<std::size_t> event_counts;
  std::vector<std::uint64_t> passes;
  tk::Response r;
  h.frame({}, [&](tk::Ui& ui) {
    ui.interact(tktest::box(0, 0), tk::Id::of("b"), tk::Sense::clicks());
  });
  // This body runs twice in one frame, so the vectors get two entries each and `r` ends up with
  // the second run's response.
  h.frame({tktest::down(5, 5), tktest::up(5, 5)}, [&](tk::Ui& ui) {
    event_counts.push_back(ui.events().size());
    passes.push_back(ui.pass_number());
    r = ui.interact(tktest::box(0, 0), tk::Id::of("b"), tk::Sense::clicks());
    ui.request_discard("layout changed");  // asked again in the redo: no third run
  });
  // The press and release go to the first run only; giving them to the redo as well would make one
  // click act twice.
  EXPECT_EQ(event_counts, (std::vector<std::size_t>{2, 0}));
  EXPECT_EQ(passes, (std::vector<std::uint64_t>{2, 3}));
  EXPECT_FALSE(r.clicked);  // the redo's response; the click was the first run's
  // The redo gets no events but the pointer's position stays known.
  EXPECT_EQ(h.root().input().pointer, (tk::Pos2{5, 5}));
  // Two frames took three passes: frames and passes are counted separately.
  EXPECT_EQ(h.ctx.frame_number(), 2u);
}

// A host without real windows. It copies the builder's title into the viewport's info, by which
// the test then looks the dialog up, and it has no draw list to offer as a painter.
struct CountingHost : tk::ViewportHost {
  std::vector<tk::Id> opened, forgotten;
  void open(tk::ViewportState& vp, const tk::ViewportBuilder& b) override {
    opened.push_back(vp.id());
    vp.info().title = b.title;
  }
  void done(tk::ViewportState&) override {}
  void forget(tk::Id id) override { forgotten.push_back(id); }
  ImDrawList* painter(tk::Id, tk::Layer) override { return nullptr; }
};

TEST(Frame, AViewportNotShownInAFrameIsForgotten) {
  tktest::Harness h;
  CountingHost host;
  const tk::Id dialog = tk::Id::of("dialog");
  bool show = true;
  // The dialog's own pass numbers. Had its state survived the hidden frame, the last would be 3
  // instead of 1.
  std::vector<std::uint64_t> dialog_passes;
  auto body = [&](tk::Ui& ui) {
    if (show)
      ui.show_viewport_immediate(dialog, tk::ViewportBuilder{}.with_title("Options"),
                                 [&](tk::Ui& d) { dialog_passes.push_back(d.pass_number()); });
  };
  h.ctx.run_frame(&host, {}, body);
  h.ctx.run_frame(&host, {}, body);
  EXPECT_EQ(h.ctx.viewport_by_title("Options"), dialog);
  EXPECT_TRUE(host.forgotten.empty());
  show = false;
  // A single frame without the dialog is enough: the host is told by the time this call returns.
  h.ctx.run_frame(&host, {}, body);
  EXPECT_EQ(host.forgotten, std::vector<tk::Id>{dialog});
  EXPECT_EQ(h.ctx.viewport_by_title("Options"), std::nullopt);
  show = true;
  h.ctx.run_frame(&host, {}, body);
  // Shown again, it starts over.
  EXPECT_EQ(dialog_passes, (std::vector<std::uint64_t>{1, 2, 1}));
}

TEST(Frame, AnImmediateViewportReturnsItsResult) {
  tktest::Harness h;
  int got = 0;
  h.frame({}, [&](tk::Ui& ui) {
    // The callback runs before the call returns, so its result is there in the same frame; 42 also
    // proves that it was given the popup's Ui and not the root's.
    got = ui.show_viewport_immediate(tk::Id::of("popup"), {}, [](tk::Ui& p) {
      return p.viewport_id() == tk::Id::of("popup") ? 42 : -1;
    });
  });
  EXPECT_EQ(got, 42);
}

struct Recorder : tk::Plugin {
  // Not owned: the vector must live for as long as passes are run.
  std::vector<std::string>* log;
  explicit Recorder(std::vector<std::string>* l) : log(l) {}
  void on_begin_pass(tk::Ui& ui) override {
    log->push_back("begin " + std::to_string(ui.pass_number()));
  }
  void on_end_pass(tk::Ui&) override { log->push_back("end"); }
};

TEST(Frame, PluginsRunAroundEachPassOncePerType) {
  tktest::Harness h;
  std::vector<std::string> log, other;
  h.ctx.add_plugin<Recorder>(&log);
  h.ctx.add_plugin<Recorder>(&other);  // the first of a type stays
  h.frame({}, [&](tk::Ui&) { log.push_back("ui"); });
  h.frame({}, [&](tk::Ui&) { log.push_back("ui"); });
  EXPECT_EQ(log, (std::vector<std::string>{"begin 1", "ui", "end", "begin 2", "ui", "end"}));
  EXPECT_TRUE(other.empty());
  EXPECT_NE(h.ctx.plugin<Recorder>(), nullptr);
}

TEST(Frame, RepaintDeadlinesTakeTheEarliest) {
  tktest::Harness h;
  h.now = 10;
  h.frame({}, [&](tk::Ui& ui) {
    h.now = 10.25;  // counted from the pass's start, not from when asked
    ui.request_repaint(std::chrono::seconds(2));
    // The shortest delay stands in the middle, so neither the first nor the last request wins by
    // its place. Counted from the pass's start it falls due at 10 + 0.5 = 10.5; counted from the
    // moment of asking it would be 10.75.
    ui.request_repaint(std::chrono::milliseconds(500));
    ui.request_repaint(std::chrono::seconds(1));
  });
  EXPECT_DOUBLE_EQ(*h.ctx.next_repaint(), 10.5);
  // A frame that asks for nothing clears the deadline, even though the clock, still at 10.25, has
  // not reached it.
  h.frame({}, [](tk::Ui&) {});
  EXPECT_EQ(h.ctx.next_repaint(), std::nullopt);
}

// A state changed by a click or key after its control drew (a tree branch opened) shows
// only in another pass: the toolkit asks for it, also when a control took the event, and
// draws nothing more for the pointer's moves.
TEST(Frame, InputThatMayActAsksForTheNextPassAtOnce) {
  struct Case {
    const char* name;
    std::vector<tk::Event> events;
    bool taken;  // the control removes the events from the list
    bool wants_pass;
  };
  const std::vector<Case> cases = {
      {"click", {tktest::down(5, 5), tktest::up(5, 5)}, false, true},
      {"key taken by a control", {press(tk::Key::ArrowRight)}, true, true},
      {"typed text", {tk::ev::Text{"a"}}, false, true},
      {"wheel", {tk::ev::Wheel{{0, 1}}}, false, true},
      {"assistive expand",
       {tk::ev::Accessibility{tk::Id::of("row"), tk::ev::Action::Expand}},
       false,
       true},
      {"pointer moves only", {tktest::move(5, 5), tktest::move(6, 6)}, false, false},
      {"no input", {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tktest::Harness h;
    h.frame({}, [](tk::Ui&) {});
    h.frame(c.events, [&](tk::Ui& ui) {
      ui.interact(tktest::box(0, 0), tk::Id::of("row"), tk::Sense::clicks());
      // Empties the list as a control that took the event would, so a decision based on what is
      // left over afterwards would miss the key.
      if (c.taken) ui.events().clear();
    });
    EXPECT_EQ(h.ctx.next_repaint().has_value(), c.wants_pass);
    // One extra pass is enough. If a frame without input asked again, the loop would never come to
    // rest.
    h.frame({}, [](tk::Ui&) {});
    EXPECT_FALSE(h.ctx.next_repaint());
  }
}

TEST(Frame, ARepaintHandleOutlivingTheContextDoesNothing) {
  tk::RepaintHandle handle;
  // Lives outside the block, like the handle, so that a wake after the context is gone would still
  // be counted.
  std::atomic<int> wakes = 0;
  {
    tktest::Harness h;
    h.ctx.set_waker([&](std::chrono::milliseconds) { ++wakes; });
    handle = h.ctx.repaint_handle();
    std::jthread([handle] { handle.request(); }).join();
    EXPECT_EQ(wakes, 1);
  }
  std::jthread([handle] { handle.request(); }).join();
  EXPECT_EQ(wakes, 1);
}

TEST(Frame, TheTextureQueueKeepsTheNewestImageOfAKeyAndWakesTheLoop) {
  tktest::Harness h;
  std::atomic<int> wakes = 0;
  h.ctx.set_waker([&](std::chrono::milliseconds) { ++wakes; });
  auto queue = h.ctx.texture_queue();
  std::jthread([queue] {
    queue->upload(tk::Id::of("a"), {1, 1, {1, 2, 3, 4}});
    queue->upload(tk::Id::of("b"), {1, 1, {0, 0, 0, 0}});
    queue->upload(tk::Id::of("a"), {1, 1, {5, 6, 7, 8}});
  }).join();
  // Each upload wakes the loop, even the one that only replaces an earlier image.
  EXPECT_EQ(wakes, 3);
  auto images = queue->take();
  ASSERT_EQ(images.size(), 2u);
  // The second upload of "a" takes the first one's place in the result but not in the order: "b"
  // now comes first.
  EXPECT_EQ(images[0].first, tk::Id::of("b"));
  EXPECT_EQ(images[1].second.rgba, (std::vector<std::uint8_t>{5, 6, 7, 8}));
  EXPECT_TRUE(queue->take().empty());
  // Taking the images only empties the queue; it registers no texture in the context under their
  // keys.
  EXPECT_EQ(h.ctx.texture(tk::Id::of("a")), std::nullopt);
}

TEST(Offscreen, WindowBuilderNamesTheProgram) {
  EXPECT_EQ(tk::window_builder().app_id, "skerrydownloadmanager");
  EXPECT_EQ(tk::window_builder().kind, tk::ViewportKind::Normal);
}

}  // namespace
