#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "jvr_engine/failure/refusal.hpp"
#include "jvr_engine/url/url.hpp"

namespace jvr_engine::sites {

// What reading a returned page found.
class PageSays {
 public:
  // The address to fetch next: the file, or for some services the file's own page.
  struct Next {
    url::Url address;
    bool operator==(const Next&) const = default;
  };
  struct Refuses {
    failure::Refusal refusal;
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
