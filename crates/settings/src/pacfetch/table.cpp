/*
 * Holds proxy scripts in memory for the whole process, keyed by trimmed address, with one mutex
 * around the map. Each script is a shared constant string, so a reader's pointer stays good after
 * store replaces the entry.
 */
#include "skerrydownloadmanager/pacfetch/table.hpp"

#include <mutex>
#include <unordered_map>

#include "kiln_text/ascii.hpp"

namespace skerrydownloadmanager::pacfetch {
namespace {

struct Table {
  std::mutex mutex;
  std::unordered_map<std::string, std::shared_ptr<const std::string>> scripts;
};

Table& table() {
  static Table instance;
  return instance;
}

}  // namespace

void store(std::string_view address, std::string script) {
  // Copied before the lock, which keeps the locked part short.
  auto text = std::make_shared<const std::string>(std::move(script));
  Table& t = table();
  const std::lock_guard lock(t.mutex);
  t.scripts.insert_or_assign(std::string(kiln_text::trim_ascii(address)), std::move(text));
}

std::shared_ptr<const std::string> script_for(std::string_view address) {
  Table& t = table();
  const std::lock_guard lock(t.mutex);
  const auto found = t.scripts.find(std::string(kiln_text::trim_ascii(address)));
  return found == t.scripts.end() ? nullptr : found->second;
}

}  // namespace skerrydownloadmanager::pacfetch
