#pragma once

#include <any>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "jvr_toolkit/id.hpp"

namespace tk {

// The program-wide temporary memory: one typed value per id, never saved. A value read as
// another type than it was stored as reads as none. UI thread only; a value shared with
// threads is a shared_ptr to a struct with its own mutex.
class Memory {
 public:
  template <typename T>
  std::optional<T> get(Id id) const {
    auto it = values_.find(id);
    if (it == values_.end()) return std::nullopt;
    if (const T* v = std::any_cast<T>(&it->second)) return *v;
    return std::nullopt;
  }
  // A pointer to the stored value, or null when absent or of another type.
  template <typename T>
  T* get_mut(Id id) {
    auto it = values_.find(id);
    return it == values_.end() ? nullptr : std::any_cast<T>(&it->second);
  }
  template <typename T>
  void set(Id id, T value) {
    values_.insert_or_assign(id, std::any(std::move(value)));
  }
  // Takes the value out, leaving none; a value of another type stays.
  template <typename T>
  std::optional<T> take(Id id) {
    auto it = values_.find(id);
    if (it == values_.end()) return std::nullopt;
    T* v = std::any_cast<T>(&it->second);
    if (!v) return std::nullopt;
    std::optional<T> out(std::move(*v));
    values_.erase(it);
    return out;
  }
  void remove(Id id) { values_.erase(id); }
  bool contains(Id id) const { return values_.contains(id); }
  void clear() { values_.clear(); }

  // A key that exists once per window.
  static Id window_key(std::string_view name, Id viewport) { return Id::of(name, viewport); }
  // A key shared by every window.
  static Id program_key(std::string_view name) { return Id::of(name); }
  // A key of one control or popup.
  static Id control_key(Id control, std::string_view name) { return Id::with(control, name); }

 private:
  std::unordered_map<Id, std::any> values_;
};

}  // namespace tk
