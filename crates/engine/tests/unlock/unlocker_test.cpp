#include "jvr_engine/unlock/unlocker.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jvr_engine::unlock {
namespace {

using namespace std::chrono_literals;

TEST(ServiceFault, EachFaultRendersItsTextAndRetryWait) {
  struct Case {
    ServiceFault fault;
    std::string text;
    std::optional<std::chrono::milliseconds> wait;
  };
  const std::vector<Case> cases = {
      {ServiceFault::SignIn{}, "sign in again", std::nullopt},
      {ServiceFault::NeedsApproval{}, "allow this device first (the service sent an email)",
       std::nullopt},
      {ServiceFault::AccountBlocked{}, "the account is locked or not activated", std::nullopt},
      {ServiceFault::NotPremium{}, "this needs a premium account", std::nullopt},
      {ServiceFault::HostDown{}, "the file host can't be reached through it right now", 0ms},
      {ServiceFault::LimitReached{}, "the limit for this file host is used up for now",
       std::nullopt},
      {ServiceFault::TooManyActive{}, "too many downloads at once", 0ms},
      {ServiceFault::IpRefused{}, "it refuses this connection (a VPN or server address?)",
       std::nullopt},
      {ServiceFault::FileUnavailable{}, "the file is gone or unavailable on the file host",
       std::nullopt},
      {ServiceFault::FileRefused{}, "it won't give this file", std::nullopt},
      {ServiceFault::PasswordNeeded{}, "the file is password-protected", std::nullopt},
      {ServiceFault::TooManyRequests{}, "too many requests; slowing down", 0ms},
      {ServiceFault::TooManyRequests{45s}, "too many requests; slowing down", 45s},
      {ServiceFault::ServiceDown{}, "it isn't responding", 0ms},
      {ServiceFault::TorrentUnavailable{},
       "the torrent can't be downloaded (nobody shares it, or its link can't be read)",
       std::nullopt},
      {ServiceFault::UnsafeName{"../evil"}, "a file's name can't be written safely: ../evil",
       std::nullopt},
      {ServiceFault::Other{"quota exceeded"}, "quota exceeded", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.fault.text(), c.text);
    EXPECT_EQ(c.fault.retry_wait(), c.wait);
  }
}

class NamedUnlocker : public Unlocker {
 public:
  std::string debug() const override { return "NamedUnlocker"; }
  std::string name() const override { return "Real-Debrid"; }
  asio::awaitable<UnlockResult> unlock(url::Url, Progress) const override {
    co_return std::nullopt;
  }
};

TEST(Unlocker, DefaultNotedLineNamesFileSizeAndHost) {
  const NamedUnlocker unlocker;
  Unlocked full;
  full.size = 1'572'864;
  full.url = url::Url::parse("https://cdn.example.net/d/abc").value();
  full.name = "movie.mkv";
  EXPECT_EQ(unlocker.noted(full),
            "Unlocked through Real-Debrid: movie.mkv (1.50 MB), from cdn.example.net");

  EXPECT_EQ(unlocker.noted(Unlocked{}), "Unlocked through Real-Debrid: ? (size unknown), from ?");
}

}  // namespace
}  // namespace jvr_engine::unlock
