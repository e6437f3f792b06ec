/*
 * Remembers, for the life of the process, which list files are refused and why, in one map that
 * both functions reach under its mutex.
 */
#include "store/blocked.hpp"

#include <map>
#include <mutex>

#include "skerrydownloadmanager/store/list_file.hpp"

namespace skerrydownloadmanager::store {

namespace {

struct Register {
  std::mutex lock;
  std::map<std::filesystem::path, std::string> paths;
};

Register& blocked() {
  static Register r;
  return r;
}

}  // namespace

void block(const std::filesystem::path& list, std::string reason) {
  std::lock_guard lock(blocked().lock);
  // emplace leaves an existing entry as it is, so the first reason stays.
  blocked().paths.emplace(list, std::move(reason));
}

std::optional<std::string> blocked_reason(const std::filesystem::path& list) {
  std::lock_guard lock(blocked().lock);
  auto it = blocked().paths.find(list);
  if (it == blocked().paths.end()) return std::nullopt;
  return it->second;
}

}  // namespace skerrydownloadmanager::store
