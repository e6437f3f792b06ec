#pragma once
// The keychain underneath the sign-ins: the store interface, its system implementation, the
// keychain fault and the "keychain:" reference that the settings keep in place of a secret.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skerrydownloadmanager::secrets {

// A keychain failure.
class Fault {
 public:
  enum class Kind : std::uint8_t { NoKeychain, Locked, Message };

  static Fault no_keychain() { return Fault(Kind::NoKeychain, {}); }
  static Fault locked() { return Fault(Kind::Locked, {}); }
  static Fault message(std::string text) { return Fault(Kind::Message, std::move(text)); }

  Kind kind() const { return kind_; }
  // "no keychain", "the keychain is locked", or the message unchanged.
  std::string text() const;

  bool operator==(const Fault&) const = default;

 private:
  Fault(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
  Kind kind_;
  std::string text_;
};

template <class T>
using Result = std::expected<T, Fault>;

// One keychain entry: the service and its key, which holds the vault's namespace, "/" and
// the sign-in's name.
struct Target {
  std::string service;
  std::string key;

  // "keychain:" service "/" key, where the service is not empty and the key holds another "/".
  static std::optional<Target> parse(std::string_view text);
  std::string reference() const;

  bool operator==(const Target&) const = default;
};

// The part of a key after its first "/" (the name without the namespace), else the whole key.
std::string_view key_name(std::string_view key);

struct TargetHash {
  std::size_t operator()(const Target& t) const;
};

// The keychain's operations.
class Store {
 public:
  virtual ~Store() = default;
  // Whether the keychain can be used for the service.
  virtual Result<void> probe(const std::string& service) const = 0;
  // None when there is no such entry.
  virtual Result<std::optional<std::string>> read(const std::string& service,
                                                  const std::string& key) const = 0;
  // Creates or replaces the entry; `user` is the description kept beside it.
  virtual Result<void> write(const std::string& service, const std::string& key,
                             const std::string& user, const std::string& secret) const = 0;
  // A missing entry counts as removed.
  virtual Result<void> remove(const std::string& service, const std::string& key) const = 0;
  // The keys of every entry of the service.
  virtual Result<std::vector<std::string>> list(const std::string& service) const = 0;
};

// The longest secret the system's store takes, in bytes.
inline constexpr std::size_t kMaxSecret = 2560;

// The system's keychain: here the sealed keychain file of the platform layer, kept in the
// user's seal folder (its entries named service "/" key).
class System final : public Store {
 public:
  System();
  // The file in a folder of the caller's choice (tests).
  explicit System(std::string folder);

  Result<void> probe(const std::string& service) const override;
  Result<std::optional<std::string>> read(const std::string& service,
                                          const std::string& key) const override;
  Result<void> write(const std::string& service, const std::string& key, const std::string& user,
                     const std::string& secret) const override;
  Result<void> remove(const std::string& service, const std::string& key) const override;
  Result<std::vector<std::string>> list(const std::string& service) const override;

 private:
  std::optional<std::string> folder_;  // none: the seal folder, looked up at each call
};

// $JVR_KEYCHAIN_SERVICE when it begins with "JVR-test-" and holds no "/"; else the product name.
std::string service();

// Removes every entry of the service from the store; what --forget-sign-ins prints goes to
// `out` and `err`. Gives the exit code.
int forget_all(const Store& store, const std::string& service,
               const std::function<void(std::string_view)>& out,
               const std::function<void(std::string_view)>& err);

}  // namespace skerrydownloadmanager::secrets
