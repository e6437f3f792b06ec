#pragma once

namespace skerrydownloadmanager {

// One visitor of a variant made of a lambda for each alternative.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};
// clang before 17 deduces no aggregate's arguments without a guide.
template <class... F>
Overload(F...) -> Overload<F...>;

}  // namespace skerrydownloadmanager
