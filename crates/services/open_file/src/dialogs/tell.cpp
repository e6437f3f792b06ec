/*
 * A single mutex-guarded queue, created on first use, carries notices from the threads that call
 * tell() to whoever calls told().
 */
#include "skerrydownloadmanager/dialogs/tell.hpp"

#include <mutex>

namespace skerrydownloadmanager::dialogs {
namespace {

struct Pending {
  std::mutex mutex;
  std::vector<std::pair<std::string, std::string>> notices;
};

Pending& pending() {
  static Pending queue;
  return queue;
}

}  // namespace

void tell(std::string title, std::string text) {
  auto& p = pending();
  const std::lock_guard lock(p.mutex);
  p.notices.emplace_back(std::move(title), std::move(text));
}

std::vector<std::pair<std::string, std::string>> told() {
  auto& p = pending();
  const std::lock_guard lock(p.mutex);
  // Leaves an empty queue behind under the same lock, so no notice is lost or returned twice.
  return std::exchange(p.notices, {});
}

}  // namespace skerrydownloadmanager::dialogs
