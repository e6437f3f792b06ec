#pragma once
// A member that most rows leave at its default, kept behind a pointer: a row that never sets
// it pays one pointer. Reads of an empty box see the default; copies copy the value.

#include <memory>
#include <utility>

namespace skerrydownloadmanager::model {

template <class T>
class Boxed {
 public:
  Boxed() = default;
  Boxed(const Boxed& other) : held_(other.held_ ? std::make_unique<T>(*other.held_) : nullptr) {}
  Boxed(Boxed&&) noexcept = default;
  Boxed& operator=(const Boxed& other) {
    if (this != &other) held_ = other.held_ ? std::make_unique<T>(*other.held_) : nullptr;
    return *this;
  }
  Boxed& operator=(Boxed&&) noexcept = default;
  ~Boxed() = default;

  // A value equal to the default leaves the box empty.
  Boxed& operator=(T value) {
    if (value == empty()) {
      held_.reset();
    } else if (held_) {
      *held_ = std::move(value);
    } else {
      held_ = std::make_unique<T>(std::move(value));
    }
    return *this;
  }

  const T& operator*() const { return held_ ? *held_ : empty(); }
  const T* operator->() const { return &**this; }
  // Writable access; the box holds a value from here on.
  T& edit() {
    if (!held_) held_ = std::make_unique<T>();
    return *held_;
  }
  bool held() const { return held_ != nullptr; }

  friend bool operator==(const Boxed& a, const Boxed& b) { return *a == *b; }

 private:
  static const T& empty() {
    static const T kEmpty{};
    return kEmpty;
  }

  std::unique_ptr<T> held_;
};

}  // namespace skerrydownloadmanager::model
