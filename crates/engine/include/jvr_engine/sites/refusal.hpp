#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "jvr_engine/unlock/service_fault.hpp"
#include "jvr_engine/url/url.hpp"

namespace jvr_engine::sites {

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

// What reading a returned page found.
class PageSays {
 public:
  // The address to fetch next: the file, or for some services the file's own page.
  struct Next {
    url::Url address;
    bool operator==(const Next&) const = default;
  };
  struct Refuses {
    Refusal refusal;
    bool operator==(const Refuses&) const = default;
  };
  struct Nothing {
    bool operator==(const Nothing&) const = default;
  };
  using Variant = std::variant<Next, Refuses, Nothing>;

  PageSays() : value_(Nothing{}) {}
  template <class V>
  requires std::is_constructible_v<Variant, V&&> PageSays(V&& value)
      : value_(std::forward<V>(value)) {}

  const Variant& value() const { return value_; }
  template <class V>
  const V* get_if() const {
    return std::get_if<V>(&value_);
  }

  bool operator==(const PageSays&) const = default;

 private:
  Variant value_;
};

}  // namespace jvr_engine::sites
