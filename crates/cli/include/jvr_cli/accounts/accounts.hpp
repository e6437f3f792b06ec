#pragma once
// How a command-line download asks the user's saved settings for a debrid unlocker and a proxy.
// Include only in asynchronous code: this header brings Asio with it.

#include <memory>
#include <string>
#include <variant>

#include <asio/awaitable.hpp>

#include "jvr_engine/download/options.hpp"
#include "jvr_engine/unlock/unlocker.hpp"
#include "jvr_engine/url/url.hpp"

namespace jvr_cli {

// What the accounts answer for one address.
class AccountAnswer {
 public:
  // The accounts could not answer; the sentence says why.
  struct Failed {
    std::string message;
  };
  // No saved account takes the address.
  struct NoUnlocker {};
  struct Through {
    std::shared_ptr<const jvr_engine::unlock::Unlocker> unlocker;
  };
  using Variant = std::variant<Failed, NoUnlocker, Through>;

  AccountAnswer(Failed value) : value_(std::move(value)) {}
  AccountAnswer(NoUnlocker value) : value_(value) {}
  AccountAnswer(Through value) : value_(std::move(value)) {}

  const Variant& value() const { return value_; }

 private:
  Variant value_;
};

// What the user's saved settings give a command-line download: the debrid account that takes
// its address, and the proxy.
class Accounts {
 public:
  virtual ~Accounts() = default;
  // The proxy of the program's options; the system's (the environment's variables) where they
  // name none of their own or cannot be read.
  virtual asio::awaitable<jvr_engine::download::Proxy> proxy() const {
    co_return jvr_engine::download::Proxy::System{};
  }
  // `options` are the engine options the download will use (the accounts' requests take its
  // network path).
  virtual asio::awaitable<AccountAnswer> unlocker(jvr_engine::url::Url address,
                                                  jvr_engine::download::Options options) const = 0;
};

}  // namespace jvr_cli
