#pragma once
// What the program keeps to act as the user at a service, and its JSON text, which the
// settings keep sealed in the account's secret.

#include <expected>
#include <string>
#include <string_view>
#include <variant>

namespace jvr_debrid {

class Credential {
 public:
  // An API key or access token sent as is.
  struct Token {
    std::string token;
    bool operator==(const Token&) const = default;
  };
  // Real-Debrid's device sign-in: exchanged for access tokens.
  struct Oauth {
    std::string client_id;
    std::string client_secret;
    std::string refresh_token;
    bool operator==(const Oauth&) const = default;
  };
  // A Mega-Debrid user name and password: exchanged for a session token.
  struct Login {
    std::string user;
    std::string password;
    bool operator==(const Login&) const = default;
  };
  using Variant = std::variant<Token, Oauth, Login>;

  Credential(Token value) : value_(std::move(value)) {}
  Credential(Oauth value) : value_(std::move(value)) {}
  Credential(Login value) : value_(std::move(value)) {}

  const Variant& value() const { return value_; }
  template <class V>
  const V* get_if() const {
    return std::get_if<V>(&value_);
  }

  // One compact JSON object, the tag "kind" first.
  std::string json() const;
  // One JSON text holding one credential object (white space around it allowed); the error
  // says what was wrong, for the caller to drop.
  static std::expected<Credential, std::string> read(std::string_view text);

  bool operator==(const Credential&) const = default;

 private:
  Variant value_;
};

}  // namespace jvr_debrid
