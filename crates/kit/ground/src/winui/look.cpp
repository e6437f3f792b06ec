/*
 * Pairs a pointer to the current theme with the dark flag, read anew on each call.
 */
#include "skerrydownloadmanager/winui/look.hpp"

#include "skerrydownloadmanager/theme/current.hpp"

namespace skerrydownloadmanager::winui {

Look look() {
  return {&theme::current(), theme::dark()};
}

}  // namespace skerrydownloadmanager::winui
