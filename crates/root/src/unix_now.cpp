#include "skerrydownloadmanager/app/unix_now.hpp"

#include <chrono>

namespace skerrydownloadmanager::app {

std::int64_t unix_now() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace skerrydownloadmanager::app
