/*
 * Checks the order of a restart with recorded steps instead of a real save, process start and
 * exit. The save comes first but may only delay the rest up to a limit.
 */
#include "skerrydownloadmanager/renderer/restart.hpp"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

namespace r = skerrydownloadmanager::renderer;
using namespace std::chrono_literals;

// The steps share ownership of the lock and the list, so a step that runs on another thread can
// still write to them after this object is gone.
struct Steps {
  std::shared_ptr<std::mutex> lock = std::make_shared<std::mutex>();
  std::shared_ptr<std::vector<std::string>> done = std::make_shared<std::vector<std::string>>();

  std::function<void()> step(std::string name) {
    return [lock = lock, done = done, name] {
      std::lock_guard guard(*lock);
      done->push_back(name);
    };
  }
  std::vector<std::string> taken() const {
    std::lock_guard guard(*lock);
    return *done;
  }
};

TEST(Restart, TheListIsSavedBeforeTheNewCopyStarts) {
  Steps s;
  r::RestartSteps steps{s.step("save"),
                        [&] {
                          s.step("spawn")();
                          return true;
                        },
                        s.step("end")};
  // The 60 s are an upper limit for the save; a save that returns at once should not make the test
  // wait.
  r::restart_with(steps, 60s);
  EXPECT_EQ(s.taken(), (std::vector<std::string>{"save", "spawn", "end"}));
}

TEST(Restart, ASaveThatHangsDoesNotKeepTheProgramFromStartingAgain) {
  Steps s;
  auto release = std::make_shared<std::promise<void>>();
  // The shared future is captured by value, so the hanging save does not depend on this test's
  // locals.
  auto released = release->get_future().share();
  r::RestartSteps steps{[released] { released.wait(); },
                        [&] {
                          s.step("spawn")();
                          return false;  // a failed start still ends the process
                        },
                        s.step("end")};
  r::restart_with(steps, 50ms);
  EXPECT_EQ(s.taken(), (std::vector<std::string>{"spawn", "end"}));
  // Lets the blocked save return once the order has been checked.
  release->set_value();
}

TEST(Restart, WithoutASaveItOnlyStartsAgainAndEnds) {
  Steps s;
  // An empty function stands for no save, so it must not be called.
  r::RestartSteps steps{{},
                        [&] {
                          s.step("spawn")();
                          return true;
                        },
                        s.step("end")};
  r::restart_with(steps, 60s);
  EXPECT_EQ(s.taken(), (std::vector<std::string>{"spawn", "end"}));
}

}  // namespace
