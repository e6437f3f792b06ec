#pragma once

namespace skerrydownloadmanager {

// One visitor of a variant made of a lambda for each alternative.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};

}  // namespace skerrydownloadmanager
