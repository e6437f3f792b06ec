/*
 * Checks how a started thread handles its name, its arguments, a stop request and an exception,
 * both joined and detached. Entries and handlers run on the new thread and answer through
 * promises, so the test waits for them before it compares anything.
 */
#include "kiln_tasks/thread.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <future>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

using kiln_tasks::Fault;

// What a thread's fault handler heard, once.
struct Heard {
  // Holds one fault: setting a second would throw, which tell drops. Its future can also be taken
  // only once, so a test calls wait or get_future, not both.
  std::promise<Fault> fault;
  auto handler() {
    return [this](const Fault& f) { fault.set_value(f); };
  }
  std::optional<Fault> wait() {
    auto got = fault.get_future();
    // A fault that never comes gives nullopt after a minute, so the test fails instead of waiting
    // for ever.
    if (got.wait_for(std::chrono::seconds(60)) != std::future_status::ready) return std::nullopt;
    return got.get();
  }
};

std::string this_thread_name() {
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

TEST(StartThread, AThrowingEntryEndsItsThreadAloneAndIsToldWithItsPlace) {
  struct Case {
    const char* what;
    bool detached;
  };
  for (const Case c : {Case{"joined", false}, Case{"detached", true}}) {
    SCOPED_TRACE(c.what);
    Heard heard;
    std::promise<std::string> named;
    auto entry = [&named](int code) {
      named.set_value(this_thread_name());
      throw std::runtime_error("bad code " + std::to_string(code));
    };
    // Declared after heard and named, so in the joined round its destructor joins the thread
    // before they go; in the detached round it stays empty.
    std::jthread thread;
    if (c.detached) {
      EXPECT_TRUE(kiln_tasks::start_detached("kt thrower", heard.handler(), entry, 7));
    } else {
      thread = kiln_tasks::start_thread("kt thrower", heard.handler(), entry, 7);
      EXPECT_TRUE(thread.joinable());
    }
    const std::optional<Fault> fault = heard.wait();
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->place.name(), "kt thrower");
    EXPECT_EQ(fault->kind, Fault::Kind::Threw);
    EXPECT_EQ(fault->text(), "ended by an exception: bad code 7");
    EXPECT_EQ(named.get_future().get(), "kt thrower");
  }
}

TEST(StartThread, AnEntryThatTakesAStopTokenIsStoppedThroughTheThread) {
  Heard heard;
  std::promise<void> started;
  std::jthread thread = kiln_tasks::start_thread(
      "kt stopper", heard.handler(),
      [&started](std::stop_token stop, std::string word) {
        started.set_value();
        while (!stop.stop_requested())
          std::this_thread::yield();
        // A wrong argument becomes a fault, which the check after the join would find.
        if (word != "given") throw std::logic_error("the argument was lost");
      },
      std::string("given"));
  started.get_future().wait();
  thread.request_stop();
  thread.join();
  // The thread has been joined, so any fault would be set by now; a time-out after zero seconds
  // means there was none.
  EXPECT_EQ(heard.fault.get_future().wait_for(std::chrono::seconds(0)),
            std::future_status::timeout);
}

TEST(StartThread, WhatTheHandlerThrowsInTurnIsDropped) {
  std::promise<void> told;
  std::jthread thread = kiln_tasks::start_thread(
      "kt handler",
      [&told](const Fault&) {
        told.set_value();
        throw std::runtime_error("the handler's own");
      },
      [] { throw 3; });
  told.get_future().wait();
  // Had the handler's exception escaped tell, which is noexcept, the program would have ended
  // instead of getting past this join.
  thread.join();
}

TEST(Fault, AnExceptionOfNoStandardTypeStillHasAText) {
  EXPECT_EQ(kiln_tasks::what_of(std::make_exception_ptr(3)), "an exception of no standard type");
  const Fault refused{"kt", Fault::Kind::NoThread, "Resource temporarily unavailable"};
  EXPECT_EQ(refused.text(), "could not start a thread: Resource temporarily unavailable");
}

}  // namespace
