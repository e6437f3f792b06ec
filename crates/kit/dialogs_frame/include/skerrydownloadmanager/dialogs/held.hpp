#pragma once
// A part of a window's record kept on the heap and made where its type is complete (in the
// window's own source), so that the record's header, and every source that holds the record,
// names the part without including its header: the deleter comes with the part.

#include <memory>
#include <utility>

namespace skerrydownloadmanager::dialogs {

// Empty until made.
template <typename T>
using Held = std::unique_ptr<T, void (*)(T*)>;

template <typename T, typename... Args>
Held<T> make_held(Args&&... args) {
  return Held<T>(new T(std::forward<Args>(args)...), [](T* part) { delete part; });
}

}  // namespace skerrydownloadmanager::dialogs
