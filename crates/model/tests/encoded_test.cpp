// A save's pieces handed on to a writer on another thread while they are still being made.
#include "skerrydownloadmanager/store/encoded.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace store = skerrydownloadmanager::store;

// What the writer of a follower took, step by step, and how it ended.
class Taker {
 public:
  explicit Taker(store::Encoded follower)
      : follower_(std::move(follower)), thread_([this] { run(); }) {}
  ~Taker() {
    if (thread_.joinable()) thread_.join();
  }
  Taker(const Taker&) = delete;
  Taker& operator=(const Taker&) = delete;

  // True once the writer holds at least `bytes`, before the pieces end.
  bool took_at_least(std::size_t bytes) {
    std::unique_lock lock(lock_);
    return changed_.wait_for(lock, std::chrono::seconds(60), [&] {
      return taken_.size() >= bytes || done_;
    }) && taken_.size() >= bytes;
  }
  // The bytes taken, or the error that stopped the writer.
  std::pair<std::string, std::optional<std::string>> result() {
    if (thread_.joinable()) thread_.join();
    return {taken_, error_};
  }
  const store::Encoded& follower() const { return follower_; }

 private:
  void run() {
    const auto next = follower_.steps();
    while (true) {
      auto step = next();
      std::lock_guard lock(lock_);
      if (!step) {
        error_ = step.error().message;
        break;
      }
      if (step->empty()) break;
      for (const auto piece : *step)
        taken_ += piece;
      changed_.notify_all();
    }
    done_ = true;
    changed_.notify_all();
  }

  store::Encoded follower_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::string taken_;
  std::optional<std::string> error_;
  bool done_ = false;
  std::thread thread_;
};

// One add: a text of its own, or the next `length` bytes of a shared block, which go on
// where the last piece of that block ended, encoded just now or kept from before.
enum class From : std::uint8_t { text, made, kept };
struct Add {
  std::size_t length;
  From from;
};

TEST(EncodedHandedOn, TheWriterTakesTheBytesAsTheyComeAndEndsWithTheEncoding) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  struct Case {
    const char* name;
    std::vector<Add> adds;
    bool ends;
  };
  using enum From;
  const std::vector<Case> cases{
      {"nothing", {}, true},
      {"one short text", {{5, text}}, true},
      {"texts across several steps",
       {{700000, text}, {900000, text}, {3, text}, {kMiB, text}},
       true},
      {"a block's run that goes on past a step",
       {{600000, made}, {600000, made}, {900000, made}},
       true},
      {"runs and texts mixed", {{10, text}, {kMiB + 1, made}, {7, text}, {kMiB, made}}, true},
      {"kept runs, then made ones", {{3 * kMiB, kept}, {kMiB, made}, {kMiB + 5, made}}, true},
      {"kept runs alone, handed on at the end", {{kMiB, kept}, {5, text}, {kMiB, kept}}, true},
      {"stopped before its end", {{kMiB, made}, {kMiB, text}}, false},
      {"stopped before any step", {{12, text}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto block = std::make_shared<std::string>();
    block->reserve(16 * kMiB);
    std::optional<store::Encoded> encoding(std::in_place);
    Taker taker(encoding->handed_on());
    std::string expected;
    std::size_t made_bytes = 0;
    char fill = 'a';
    for (const auto& add : c.adds) {
      const std::string bytes(add.length, fill++);
      expected += bytes;
      made_bytes += add.from == kept ? 0 : add.length;
      if (add.from == text) {
        encoding->add(bytes);
        continue;
      }
      const std::size_t at = block->size();
      block->append(bytes);
      const auto run = std::string_view(*block).substr(at, bytes.size());
      if (add.from == made) {
        encoding->add_made(block, run);
      } else {
        encoding->add(block, run);
      }
    }
    // More than a step was encoded anew: the writer has some of it before the encoding ends.
    if (made_bytes > 2 * kMiB) {
      EXPECT_TRUE(taker.took_at_least(kMiB));
    }
    EXPECT_EQ(encoding->joined(), expected);
    if (c.ends) encoding->end();
    encoding.reset();
    const auto [taken, error] = taker.result();
    if (c.ends) {
      EXPECT_FALSE(error.has_value());
      EXPECT_TRUE(taken == expected) << taken.size() << " of " << expected.size();
      EXPECT_FALSE(taker.follower().abandoned());
      EXPECT_TRUE(taker.follower().joined() == expected);
    } else {
      EXPECT_TRUE(error.has_value());
      EXPECT_TRUE(taker.follower().abandoned());
      EXPECT_EQ(taker.follower().joined(), "");
    }
  }
}

TEST(EncodedHandedOn, ACopyOrAMoveOfTheEncodingLeavesTheHandingOnWithOne) {
  struct Case {
    const char* name;
    bool moved;  // else copied, and the copy dropped
  };
  for (const Case c : {Case{"copied", false}, Case{"moved", true}}) {
    SCOPED_TRACE(c.name);
    store::Encoded encoding;
    encoding.add(std::string("head,"));
    Taker taker(encoding.handed_on());
    if (c.moved) {
      store::Encoded moved = std::move(encoding);
      moved.add(std::string("tail"));
      moved.end();
    } else {
      { const store::Encoded copy = encoding; }
      encoding.add(std::string("tail"));
      encoding.end();
    }
    const auto [taken, error] = taker.result();
    EXPECT_FALSE(error.has_value());
    EXPECT_EQ(taken, "head,tail");
  }
}

}  // namespace
