/*
 * Runs a Gate through scripted frames and checks what it lets through. The frames of one case
 * share a gate, so a result held in one frame can come out in a later one. In each frame pass gets
 * the window's outcome and three callables: the check, the choice of a question and that
 * question's outcome.
 */
#include <gtest/gtest.h>

#include <string>

#include "skerrydownloadmanager/dialogs/gate.hpp"

namespace {

namespace dialogs = skerrydownloadmanager::dialogs;
using Outcome = dialogs::Outcome<int>;
using Nothing = std::monostate;

// A follow-up question that answers what the test set for this frame.
struct Question {
  std::string folder;
};

// The rows fill these members by position, so their order matters.
struct Frame {
  Outcome window;                                        // what the calling window gave
  std::optional<bool> check;                             // the check's answer this frame
  dialogs::Outcome<Nothing> question = dialogs::Open{};  // what an open question gives
  dialogs::Code want;
  // When set, the outcome must be Done with this value and the gate must hold nothing afterwards.
  std::optional<int> value = std::nullopt;
};

TEST(Gate, HoldsTheResultUntilTheCheckOrTheQuestionLetsItThrough) {
  using C = dialogs::Code;
  const Outcome open = dialogs::Open{};
  const Outcome done7 = dialogs::Done<int>{7};
  const Outcome done8 = dialogs::Done<int>{8};
  const Outcome closed = dialogs::Closed{};
  // In the third case 7 is held, the later 8 is ignored, and the yes releases 7 although the
  // window itself is merely open by then. In the last one closing drops the 7, so a yes afterwards
  // finds nothing to release.
  struct Case {
    const char* name;
    std::vector<Frame> frames;
  } cases[] = {
      {"open while nothing is held", {{open, true, dialogs::Open{}, C::open}}},
      {"the check says yes at once", {{done7, true, dialogs::Open{}, C::done, 7}}},
      {"held until the check answers; a later done does not replace it",
       {{done7, std::nullopt, dialogs::Open{}, C::open},
        {done8, std::nullopt, dialogs::Open{}, C::open},
        {open, true, dialogs::Open{}, C::done, 7}}},
      {"the question says yes",
       {{done7, false, dialogs::Open{}, C::open},
        {open, std::nullopt, dialogs::Open{}, C::open},
        {open, std::nullopt, dialogs::Done<Nothing>{}, C::done, 7}}},
      {"the question is declined: the window stays open with nothing held",
       {{done7, false, dialogs::Closed{}, C::open}, {open, true, dialogs::Open{}, C::open}}},
      {"the window closes while a result is held",
       {{done7, std::nullopt, dialogs::Open{}, C::open},
        {closed, true, dialogs::Open{}, C::closed},
        {open, true, dialogs::Open{}, C::open}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs::Gate<int, bool, Question> gate;
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      SCOPED_TRACE(i);
      const Frame& f = c.frames[i];
      // No answer from the check means wait, true releases the result, and false raises the
      // question.
      const Outcome o = gate.pass(
          f.window, [&] { return f.check; },
          [](bool exists) { return exists ? std::nullopt : std::optional<Question>{{"x"}}; },
          [&](Question&) { return f.question; });
      EXPECT_EQ(dialogs::code_of(o), f.want);
      if (f.value) {
        // Ends the test before std::get would throw on another alternative.
        ASSERT_TRUE(std::holds_alternative<dialogs::Done<int>>(o));
        EXPECT_EQ(std::get<dialogs::Done<int>>(o).value, *f.value);
        EXPECT_FALSE(gate.held) << "released";
      }
    }
  }
}

}  // namespace
