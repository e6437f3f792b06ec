#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "jvr_engine/unlock/service_fault.hpp"

namespace jvr_engine::failure {

// Why a site will not give the file, worded for the user.
class Refusal {
 public:
  struct Drive {
    std::string message;
    bool operator==(const Drive&) const = default;
  };
  struct SignIn {
    bool operator==(const SignIn&) const = default;
  };
  struct NoAccess {
    bool operator==(const NoAccess&) const = default;
  };
  struct Folder {
    bool operator==(const Folder&) const = default;
  };
  struct NeedsBrowser {
    std::string site;
    bool operator==(const NeedsBrowser&) const = default;
  };
  // A link unlocker failed; made by the run, never by a site handler.
  struct Service {
    std::string service;
    unlock::ServiceFault fault;
    bool operator==(const Service&) const = default;
  };
  using Variant = std::variant<Drive, SignIn, NoAccess, Folder, NeedsBrowser, Service>;

  template <class V>
  requires std::is_constructible_v<Variant, V&&> Refusal(V&& value)
      : value_(std::forward<V>(value)) {}

  const Variant& value() const { return value_; }
  template <class V>
  const V* get_if() const {
    return std::get_if<V>(&value_);
  }

  std::string text() const;

  bool operator==(const Refusal&) const = default;

 private:
  Variant value_;
};

}  // namespace jvr_engine::failure
