#pragma once
// The Click'n'Load receiver: a plain-HTTP server on the loopback address through which web
// pages hand lists of download links to the program, plainly or encrypted.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace jvr_engine::rt {
class Runtime;
}

namespace jvr_cnl {

inline constexpr std::uint16_t kPort = 9666;
inline constexpr std::size_t kBodyLimit = 262144;
inline constexpr std::size_t kMaxLinks = 500;
inline constexpr std::size_t kMaxPasswords = 10;
inline constexpr std::size_t kMaxText = 200;

struct Package {
  std::string name;
  std::vector<std::string> passwords;
  std::vector<std::string> links;
  bool operator==(const Package&) const = default;
};

// One accepted post; `site` is the lower-case host of the page that posted, when known.
struct Found {
  Package package;
  std::optional<std::string> site;
  bool operator==(const Found&) const = default;
};

// Answers whether the program took the package; called on a blocking worker, once per
// accepted post, and must not block for long.
using Callback = std::function<bool(Found)>;

// A running receiver; dropping it closes the listening socket before the destructor returns.
// Never drop it on a runtime thread.
class Listener {
 public:
  // Binds 127.0.0.1 at the port and serves there; the operating system's error unchanged.
  static std::expected<Listener, std::error_code> start(jvr_engine::rt::Runtime& runtime,
                                                        Callback callback,
                                                        std::uint16_t port = kPort);
  Listener(Listener&&) noexcept;
  Listener& operator=(Listener&&) noexcept;
  ~Listener();

  // "127.0.0.1:9666".
  const std::string& addr() const;
  std::uint16_t port() const;

  struct Loop;

 private:
  explicit Listener(std::shared_ptr<Loop> loop);
  std::shared_ptr<Loop> loop_;
};

// The links of an encrypted post: the key read from the page's function text (never run),
// AES-128-CBC with the key as its IV; none when anything cannot be read.
std::optional<std::vector<std::string>> decrypt(std::string_view crypted, std::string_view jk);

// A header value as the posting page's address: its lower-case host, or none when the value is
// no usable http or https address.
std::optional<std::string> site(std::string_view value);

// The post counter: at most 10 accepted posts a site in 60 seconds, at most 100 sites counted.
class Rate {
 public:
  using Clock = std::chrono::steady_clock;
  // Counts the post and says yes, or refuses it.
  bool take(const std::optional<std::string>& site, Clock::time_point now);

 private:
  struct State;
  std::shared_ptr<State> state_ = make_state();
  static std::shared_ptr<State> make_state();
};

}  // namespace jvr_cnl
