#pragma once
// The place of one open window's record in the controller: empty while the window is closed.
// It reads like std::optional, but its record lives on the heap, so the controller's headers
// name the window's type without its header; only the sources that open, show or read the
// window include it.

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace skerrydownloadmanager::app {

template <class T>
class WindowSlot {
 public:
  WindowSlot() = default;
  WindowSlot(std::nullopt_t) {}
  WindowSlot(WindowSlot&&) noexcept = default;
  WindowSlot& operator=(WindowSlot&&) noexcept = default;
  // A copy holds a copy of the record.
  WindowSlot(const WindowSlot& other)
      : record_(other.record_ ? std::make_unique<T>(*other.record_) : nullptr) {}
  WindowSlot& operator=(const WindowSlot& other) {
    if (this != &other) record_ = other.record_ ? std::make_unique<T>(*other.record_) : nullptr;
    return *this;
  }

  // As std::optional does: the record before is gone before the new one is made.
  template <class... Args>
  T& emplace(Args&&... args) {
    record_.reset();
    record_ = std::make_unique<T>(std::forward<Args>(args)...);
    return *record_;
  }
  void reset() noexcept { record_.reset(); }
  WindowSlot& operator=(std::nullopt_t) noexcept {
    reset();
    return *this;
  }
  template <class U = T>
  requires(!std::is_same_v<std::remove_cvref_t<U>, WindowSlot> &&
           !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> &&
           !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>>) WindowSlot&
  operator=(U&& value) {
    if (record_)
      *record_ = std::forward<U>(value);
    else
      record_ = std::make_unique<T>(std::forward<U>(value));
    return *this;
  }

  // A window's maker that may refuse: the slot holds what it made, or is emptied.
  WindowSlot& operator=(std::optional<T>&& value) {
    if (!value)
      reset();
    else
      *this = std::move(*value);
    return *this;
  }

  bool has_value() const noexcept { return record_ != nullptr; }
  explicit operator bool() const noexcept { return has_value(); }
  T* operator->() noexcept { return record_.get(); }
  const T* operator->() const noexcept { return record_.get(); }
  T& operator*() noexcept { return *record_; }
  const T& operator*() const noexcept { return *record_; }
  T& value() {
    if (!record_) throw std::bad_optional_access();
    return *record_;
  }
  const T& value() const {
    if (!record_) throw std::bad_optional_access();
    return *record_;
  }

 private:
  std::unique_ptr<T> record_;
};

// A record the controller always holds whose type its headers name without its header.
template <class T>
class WindowRecord {
 public:
  explicit WindowRecord(std::unique_ptr<T> record) : record_(std::move(record)) {}

  T* operator->() noexcept { return record_.get(); }
  const T* operator->() const noexcept { return record_.get(); }
  T& operator*() noexcept { return *record_; }
  const T& operator*() const noexcept { return *record_; }
  operator T&() noexcept { return *record_; }
  operator const T&() const noexcept { return *record_; }

 private:
  std::unique_ptr<T> record_;
};

}  // namespace skerrydownloadmanager::app
