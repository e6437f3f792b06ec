/*
 * Tests how the unlocking step of a download uses an unlocker. A scripted unlocker reports
 * progress and returns a prepared result; the tests run the coroutine to its end on a runtime and
 * then read the event log and service kept in Shared. A fault comes back as a refusal, a found
 * link adds one more event, and FTP addresses and requests with a body never reach the unlocker.
 */
#include "download/request/unlocking.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "jvr_engine/rt/runtime.hpp"

namespace jvr_engine::download {
namespace {

// Reports progress three times, then gives what it was told to.
class Scripted : public unlock::Unlocker {
 public:
  explicit Scripted(unlock::UnlockResult result) : result_(std::move(result)) {}
  std::string debug() const override { return "scripted"; }
  std::string name() const override { return "Real-Debrid"; }
  asio::awaitable<unlock::UnlockResult> unlock(url::Url, unlock::Progress progress) const override {
    ++calls;
    progress("queued", std::nullopt);
    progress("downloading", 0.25f);
    progress("downloading", 0.5f);
    co_return result_;
  }
  // Mutable because unlock() is const, and atomic because the coroutine may run on a runtime
  // thread, apart from the test that reads the count.
  mutable std::atomic<int> calls{0};

 private:
  unlock::UnlockResult result_;
};

url::Url parse(const char* text) {
  return *url::Url::parse(text);
}

TEST(Unlocking, ProgressBecomesEventsAndAFaultARefusalWithTheServiceName) {
  rt::Runtime runtime(2);
  auto unlocker = std::make_shared<Scripted>(unlock::UnlockResult(
      std::unexpected(unlock::ServiceFault(unlock::ServiceFault::NotPremium{}))));
  auto shared = std::make_shared<Shared>(parse("http://host.test/f"));
  Options options;
  options.unlocker = unlocker;
  auto got = runtime.block_on(unlock_origin(options, parse("http://host.test/f"), shared));
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().is<Error::Refused>());
  EXPECT_TRUE(got.error().text().starts_with("Real-Debrid: "));
  Snapshot s = shared->snapshot();
  // One event for each of the three progress calls; the refusal itself adds none.
  ASSERT_EQ(s.events.size(), 3u);
  EXPECT_EQ(s.events[0].text, "queued");
  EXPECT_FALSE(s.service);
}

TEST(Unlocking, ALinkFoundIsLogged) {
  rt::Runtime runtime(2);
  unlock::Unlocked link;
  link.url = parse("https://cdn.test/direct");
  link.name = "file.zip";
  link.size = 2048;
  auto unlocker = std::make_shared<Scripted>(unlock::UnlockResult(link));
  auto shared = std::make_shared<Shared>(parse("http://host.test/f"));
  auto got = runtime.block_on(unlock_noted(unlocker, parse("http://host.test/f"), shared));
  // The outer value says that nothing failed, the inner one that a link was found.
  ASSERT_TRUE(got && *got);
  Snapshot s = shared->snapshot();
  // Three progress events, then the note about the link.
  ASSERT_EQ(s.events.size(), 4u);
  EXPECT_EQ(s.events.back().text, unlocker->noted(link));
}

TEST(Unlocking, NeverAskedForFtpOrAPostBody) {
  rt::Runtime runtime(2);
  auto unlocker = std::make_shared<Scripted>(unlock::UnlockResult(std::nullopt));
  Options options;
  options.unlocker = unlocker;
  // A null Shared is enough here, since no unlocker runs to report progress.
  auto ftp = runtime.block_on(unlock_origin(options, parse("ftp://host.test/f"), nullptr));
  ASSERT_TRUE(ftp);
  options.post = std::vector<std::uint8_t>{'a'};
  auto posted = runtime.block_on(unlock_origin(options, parse("http://host.test/f"), nullptr));
  ASSERT_TRUE(posted);
  EXPECT_EQ(unlocker->calls.load(), 0);
}

}  // namespace
}  // namespace jvr_engine::download
