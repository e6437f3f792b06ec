/*
 * Checks the notes that a program sends about itself: how they are written as JSON, how they are
 * read back, and how Notes folds them into one record. write() and the read functions are tested
 * as pairs and against exact text. take() is then fed one more note on top of a known starting
 * record, where a note it cannot read must leave that record untouched. The last test follows the
 * record to its use, the choice of dump kind, which depends on the notes taken and on whether a
 * dump was already made.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "jvr_crash/protocol/notes.hpp"
#include "jvr_platform/system_info.hpp"

namespace jvr_crash::protocol {
namespace {

// The system version comes from the machine the test runs on, so expected text has to be built
// from this value and cannot be a fixed string. The renderer is the last field, which the cutting
// of its key further down relies on.
Session session_fixture() {
  return Session{"1.0.10",
                 "abc1234",
                 "Built from source",
                 "Linux",
                 jvr_platform::os_version(),
                 "x86_64",
                 "system",
                 true,
                 4711,
                 "/opt/jvr/skerrydownloadmanager-window",
                 1772716000,
                 "OpenGL 3.3 (llvmpipe)"};
}

struct Step {
  std::uint32_t kind;
  std::string payload;
};

TEST(NoteWriting, IsCompactJsonInTheKeysOrderAndReadsBack) {
  // The missing fault count has to appear as null rather than be left out of the text.
  const Freeze freeze{12, true, 7, Busy{7000, 300, std::nullopt}, "paint"};
  EXPECT_EQ(write(freeze),
            R"({"ui_thread":12,"main":true,"seconds":7,"busy":{"wall_ms":7000,"cpu_ms":300,)"
            R"("faults":null},"step":"paint"})");
  EXPECT_EQ(write(AppState{3, 1, 2, {"about", "main"}, 1.25f}),
            R"({"downloads":3,"running":1,"queues":2,"windows":["about","main"],"scale":1.25})");
  EXPECT_EQ(write(Panic{"boom", "crates/a.cpp:4:2", "main", ""}),
            R"({"message":"boom","location":"crates/a.cpp:4:2","thread":"main","backtrace":""})");

  const Session session = session_fixture();
  EXPECT_EQ(read_session(write(session)), session);
  EXPECT_TRUE(write(session).starts_with(R"({"version":"1.0.10","commit":"abc1234",)"));
  EXPECT_EQ(read_freeze(write(freeze)), freeze);
  const Freeze with_faults{0, false, 3, Busy{1000, 0, 12}, ""};
  EXPECT_EQ(read_freeze(write(with_faults)), with_faults);
  // 1.1 has no exact float, unlike the 1.25 above, so this checks that the digits written lead
  // back to the very same float.
  const AppState state{1, 0, 1, {}, 1.1f};
  EXPECT_EQ(read_app_state(write(state)), state);

  // A scale that is not a number is written as null, which the monitor does not read.
  const std::string nan_note =
      write(AppState{1, 0, 1, {}, std::numeric_limits<float>::quiet_NaN()});
  EXPECT_TRUE(nan_note.ends_with(R"("scale":null})")) << nan_note;
  EXPECT_FALSE(read_app_state(nan_note));
}

TEST(NotesTake, FoldsEachNoteIntoTheRecordTheMonitorKeeps) {
  const Session session = session_fixture();
  // The starting record lacks a renderer so that taking a note with the full session is visible as
  // a change, and a refused one as no change.
  Session renderless = session;
  renderless.renderer.clear();
  Session later = session;
  later.renderer = "Vulkan";
  later.started += 5;
  const Freeze frozen{12, true, 7, Busy{7000, 6900, 4}, "paint"};
  const AppState state{3, 1, 2, {"main"}, 1};

  const std::string session_note = write(session);
  std::string no_renderer = session_note;
  // Cuts from the comma before the last key to the end, closing brace included, which is why the
  // brace is put back.
  no_renderer.erase(no_renderer.find(R"(,"renderer")"));
  no_renderer += "}";
  std::string extra = session_note;
  // Position 1 is just inside the opening brace, so the unknown key comes before the known ones
  // and its nested arrays and objects must be skipped as a whole.
  extra.insert(1, R"("extra":[{"a":{"b":[1,{"c":null}]}},{}],)");
  const std::string array_form =
      R"(["1.0.10","abc1234","Built from source","Linux",")" + session.os_version +
      R"(","x86_64","system",true,4711,"/opt/jvr/skerrydownloadmanager-window",1772716000,)"
      R"j("OpenGL 3.3 (llvmpipe)"])j";
  // Gives pid a second time, with a valid number: the repetition alone must make the note
  // unreadable.
  std::string twice = session_note;
  twice.insert(1, R"("pid":1,)");
  std::string wrong_type = session_note;
  wrong_type.replace(wrong_type.find("4711"), 4, R"("4711")");

  const std::string freeze_note = write(frozen);
  const std::string busy_fields = R"("ui_thread":12,"main":true,"seconds":7,"busy":)";

  auto with = [](auto change) {
    Notes n;
    change(n);
    return n;
  };
  // Where each case starts: a session, a freeze that was answered, an app state.
  const std::vector<Step> start{{kSessionNote, write(renderless)},
                                {kFreezeNote, freeze_note},
                                {kAnswersAgainNote, ""},
                                {kAppStateNote, write(state)}};
  // The record after the four starting notes. The answer sets its flag but neither removes the
  // freeze nor cancels the dump that is still due for it.
  const Notes base = with([&](Notes& n) {
    n.session = renderless;
    n.freeze = frozen;
    n.answered_again = true;
    n.freeze_dump_due = true;
    n.app_state = state;
  });
  auto changed = [&](auto change) {
    Notes n = base;
    change(n);
    return n;
  };

  struct Case {
    const char* name;
    Step note;
    Notes expected;
  };
  // Where `base` is expected, the note had no effect at all, not even through the fields that were
  // readable. A freeze may lack busy, main, step or the fault count, which then read as nothing,
  // false or empty, but a busy part without cpu_ms spoils the whole note. A freeze that is
  // accepted also clears the answered flag. Notes for answering again and closing work whatever
  // their payload, and kinds 0 and 7 do nothing even with a valid session.
  const Case cases[] = {
      {"answers again with a payload", {kAnswersAgainNote, "{\"x\":1}"}, base},
      {"closing with a payload", {kClosingNote, "not even json"}, changed([](Notes& n) {
         n.closing = true;
       })},
      {"a session of {}", {kSessionNote, "{}"}, base},
      {"a session without renderer", {kSessionNote, no_renderer}, changed([&](Notes& n) {
         n.session = renderless;
       })},
      {"a second session replaces the first", {kSessionNote, write(later)}, changed([&](Notes& n) {
         n.session = later;
       })},
      {"a freeze after answers again", {kFreezeNote, freeze_note}, changed([](Notes& n) {
         n.answered_again = false;
       })},
      {"a freeze with busy null", {kFreezeNote, "{" + busy_fields + "null}"}, changed([](Notes& n) {
         n.freeze = Freeze{12, true, 7, std::nullopt, ""};
         n.answered_again = false;
       })},
      {"a freeze without busy, main or step",
       {kFreezeNote, R"({"ui_thread":0,"seconds":2})"},
       changed([](Notes& n) {
         n.freeze = Freeze{0, false, 2, std::nullopt, ""};
         n.answered_again = false;
       })},
      {"busy without faults",
       {kFreezeNote, "{" + busy_fields + R"({"wall_ms":5,"cpu_ms":1}})"},
       changed([](Notes& n) {
         n.freeze = Freeze{12, true, 7, Busy{5, 1, std::nullopt}, ""};
         n.answered_again = false;
       })},
      {"busy without cpu_ms",
       {kFreezeNote, "{" + busy_fields + R"({"wall_ms":5,"faults":1}})"},
       base},
      {"scale null",
       {kAppStateNote, R"({"downloads":9,"running":0,"queues":1,"windows":[],)"
                       R"("scale":null})"},
       base},
      {"extra nested keys", {kSessionNote, extra}, changed([&](Notes& n) { n.session = session; })},
      {"text after the brace", {kFreezeNote, R"({"ui_thread":1,"seconds":1} x)"}, base},
      {"white space around the object",
       {kFreezeNote, " \n" + freeze_note + "\t\n"},
       changed([](Notes& n) { n.answered_again = false; })},
      {"the array form", {kSessionNote, array_form}, changed([&](Notes& n) {
         n.session = session;
       })},
      {"a key given twice", {kSessionNote, twice}, base},
      {"a value of the wrong type", {kSessionNote, wrong_type}, base},
      {"a panic",
       {kPanicNote, write(Panic{"boom", "crates/a.cpp:4:2", "main", "bt"})},
       changed([](Notes& n) {
         n.panic = Panic{"boom", "crates/a.cpp:4:2", "main", "bt"};
       })},
      {"kind 0", {0, write(session)}, base},
      {"kind 7", {7, write(session)}, base},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh for each case, so that no note carries over into the next one.
    Notes notes;
    for (const Step& s : start)
      notes.take(s.kind, s.payload);
    // Stops here if the starting notes did not give the expected record, because the comparison
    // after the extra note would then say nothing about that note.
    ASSERT_EQ(notes, base);
    notes.take(c.note.kind, c.note.payload);
    EXPECT_EQ(notes, c.expected);
  }
}

TEST(NotesDumpKind, PanicThenADueFreezeThenAnUnansweredFreeze) {
  struct Case {
    std::vector<std::uint32_t> notes;
    bool after_a_dump;
    Kind expected;
  };
  // A panic outranks a freeze. A freeze counts while its dump is due or while it is unanswered, so
  // it takes both an answer and a finished dump to fall back to Crash. With freeze and answer
  // noted, the kind is Freeze before dump_done() and Crash after it.
  const Case cases[] = {
      {{}, false, Kind::Crash},
      {{kPanicNote, kFreezeNote}, false, Kind::Panic},
      {{kFreezeNote}, false, Kind::Freeze},
      {{kFreezeNote}, true, Kind::Freeze},                      // the note itself stays unanswered
      {{kFreezeNote, kAnswersAgainNote}, false, Kind::Freeze},  // still due
      {{kFreezeNote, kAnswersAgainNote}, true, Kind::Crash},
  };
  const std::string panic = write(Panic{"m", "l:1:1", "main", ""});
  const std::string freeze = write(Freeze{1, true, 5, std::nullopt, ""});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notes.size());
    Notes notes;
    // Panic and freeze notes need a payload that can be read, or they would not enter the record;
    // the answer needs none.
    for (std::uint32_t kind : c.notes)
      notes.take(kind, kind == kPanicNote ? panic : kind == kFreezeNote ? freeze : "");
    if (c.after_a_dump) notes.dump_done();
    EXPECT_EQ(notes.dump_kind(), c.expected);
  }
}

}  // namespace
}  // namespace jvr_crash::protocol
