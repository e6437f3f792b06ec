#include "jvr_platform/registry.hpp"

#include <limits>

#include <nlohmann/json.hpp>

#include "jvr_platform/data_dir.hpp"
#include "kiln_atomic/atomic_write.hpp"
#include "kiln_os/regular_file.hpp"

namespace jvr_platform {
namespace {

using Json = nlohmann::json;

// The whole store; an empty object when the file is missing or damaged, none when it cannot be
// read (then it is not replaced either). A store of a few settings stays far below the bound.
// What stands in its place (a FIFO, a folder, a device, a link) goes aside, told, so that the
// next save makes the store anew instead of every save failing unseen.
std::optional<Json> load(const std::filesystem::path& file) {
  kiln_os::set_aside(file, kiln_os::Links::refuse);
  auto text = kiln_os::read_own(file, kiln_os::bound::kRecord, kiln_os::Links::refuse);
  if (!text) {
    if (text.error().is(std::errc::no_such_file_or_directory)) return Json::object();
    return std::nullopt;
  }
  Json parsed = Json::parse(*text, nullptr, false);
  if (parsed.is_object()) return parsed;
  if (!text->empty()) kiln_os::tell_refused(file, "damaged: not a JSON object");
  return Json::object();
}

void save(const std::filesystem::path& file, const Json& store) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  (void)kiln_atomic::atomic_write(file, store.dump(2) + "\n");
}

const Json* value_at(const Json& store, std::string_view key, std::string_view name) {
  const auto k = store.find(key);
  if (k == store.end() || !k->is_object()) return nullptr;
  const auto v = k->find(name);
  return v == k->end() ? nullptr : &*v;
}

}  // namespace

std::optional<Registry> Registry::user() {
  const auto data = data_dir();
  if (!data) return std::nullopt;
  return Registry(*data / kRegistryFile);
}

std::optional<std::string> Registry::string(std::string_view key, std::string_view name) const {
  const Json store = load(file_).value_or(Json::object());
  const Json* v = value_at(store, key, name);
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

std::optional<std::uint32_t> Registry::dword(std::string_view key, std::string_view name) const {
  const Json store = load(file_).value_or(Json::object());
  const Json* v = value_at(store, key, name);
  if (!v || !v->is_number_unsigned()) return std::nullopt;
  const auto n = v->get<std::uint64_t>();
  if (n > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(n);
}

void Registry::set_string(std::string_view key, std::string_view name,
                          std::string_view value) const {
  auto loaded = load(file_);
  if (!loaded) return;
  Json& store = *loaded;
  Json& k = store[std::string(key)];
  if (!k.is_object()) k = Json::object();
  k[std::string(name)] = std::string(value);
  save(file_, store);
}

void Registry::set_dword(std::string_view key, std::string_view name, std::uint32_t value) const {
  auto loaded = load(file_);
  if (!loaded) return;
  Json& store = *loaded;
  Json& k = store[std::string(key)];
  if (!k.is_object()) k = Json::object();
  k[std::string(name)] = value;
  save(file_, store);
}

bool Registry::erase(std::string_view key, std::string_view name) const {
  auto loaded = load(file_);
  if (!loaded) return false;
  Json& store = *loaded;
  const auto k = store.find(key);
  if (k == store.end() || !k->is_object() || k->erase(std::string(name)) == 0) return false;
  if (k->empty()) store.erase(k);
  save(file_, store);
  return true;
}

}  // namespace jvr_platform
