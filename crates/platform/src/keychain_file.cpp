#include "jvr_platform/keychain_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

#include <nlohmann/json.hpp>

#include "jvr_platform/unique_fd.hpp"
#include "kiln_atomic/private_write.hpp"
#include "kiln_os/regular_file.hpp"

namespace jvr_platform {
namespace {

namespace fs = std::filesystem;

struct Entry {
  std::string user;
  std::string secret;
};
using Entries = std::map<std::string, Entry, std::less<>>;

// The sign-ins of the settings and each download's own password, some 170 bytes an entry
// (name, description, a 32-character secret): a list of 100,000 downloads that each have one
// fits with room to spare. A larger file is refused before it is read, and told.
constexpr std::size_t kMaxKeychain = std::size_t{32} << 20;

// The members of one entry, as written and as read.
constexpr const char* kUser = "user";
constexpr const char* kSecret = "secret";

std::unexpected<KeychainError> fault(std::string text) {
  return std::unexpected(KeychainError{false, std::move(text)});
}

// Held while one operation reads and rewrites the file, across processes.
KeychainResult<UniqueFd> lock_store(const fs::path& folder) {
  if (folder.empty()) return std::unexpected(KeychainError{true, "no keychain"});
  std::error_code ec;
  if (fs::create_directories(folder, ec)) {
    ::chmod(folder.c_str(), 0700);
  } else if (ec) {
    return fault("the keychain folder can't be made: " + ec.message());
  }
  const fs::path path = folder / "keychain.lock";
  auto opened = kiln_os::open_own(path, O_RDWR | O_CREAT, 0600, kiln_os::Links::refuse);
  if (!opened) return fault("the keychain can't be locked: " + opened.error().message);
  UniqueFd fd = std::move(*opened);
  while (::flock(fd.get(), LOCK_EX) != 0) {
    if (errno != EINTR)
      return fault(std::string("the keychain can't be locked: ") + std::strerror(errno));
  }
  return fd;
}

KeychainResult<Entries> load(const UserSeal& seal) {
  const fs::path path = seal.folder() / "keychain.sealed";
  auto text = kiln_os::read_own(path, kMaxKeychain, kiln_os::Links::refuse);
  if (!text) {
    if (text.error().is(std::errc::no_such_file_or_directory)) return Entries{};
    return fault("the keychain file can't be read (" + text.error().message + ")");
  }
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text->data()),
                                            text->size());
  auto plain = seal.open(bytes);
  if (!plain) return fault("the keychain file doesn't open (" + plain.error() + ")");
  const auto value = nlohmann::json::parse(plain->begin(), plain->end(), nullptr, false);
  if (!value.is_object()) return fault("the keychain file is damaged");
  Entries out;
  for (const auto& [name, e] : value.items()) {
    if (!e.is_object() || !e.value(kUser, nlohmann::json()).is_string() ||
        !e.value(kSecret, nlohmann::json()).is_string()) {
      return fault("the keychain file is damaged");
    }
    out[name] = Entry{e[kUser].get<std::string>(), e[kSecret].get<std::string>()};
  }
  return out;
}

KeychainResult<void> store(const UserSeal& seal, const Entries& entries) {
  nlohmann::json value = nlohmann::json::object();
  for (const auto& [name, e] : entries)
    value[name] = {{kUser, e.user}, {kSecret, e.secret}};
  std::string text;
  try {
    text = value.dump();
  } catch (const nlohmann::json::exception&) {
    return fault("not UTF-8");
  }
  auto sealed = seal.seal({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  if (!sealed) return fault("the keychain can't be sealed (" + sealed.error() + ")");
  // Whole or not at all, under a fresh temporary name: a crash leaves one whole version.
  const std::string_view bytes(reinterpret_cast<const char*>(sealed->data()), sealed->size());
  if (auto written = kiln_atomic::private_write(seal.folder() / "keychain.sealed", bytes);
      !written) {
    return fault("the keychain can't be written: " + written.error().message);
  }
  return {};
}

}  // namespace

KeychainFile::KeychainFile(UserSeal seal) : seal_(std::move(seal)) {}

KeychainResult<std::optional<std::string>> KeychainFile::read(std::string_view name) const {
  auto lock = lock_store(seal_.folder());
  if (!lock) return std::unexpected(std::move(lock.error()));
  auto entries = load(seal_);
  if (!entries) return std::unexpected(std::move(entries.error()));
  const auto found = entries->find(name);
  if (found == entries->end()) return std::optional<std::string>();
  return std::optional<std::string>(found->second.secret);
}

KeychainResult<void> KeychainFile::write(std::string_view name, std::string_view user,
                                         std::string_view secret) const {
  auto lock = lock_store(seal_.folder());
  if (!lock) return std::unexpected(std::move(lock.error()));
  auto entries = load(seal_);
  if (!entries) return std::unexpected(std::move(entries.error()));
  (*entries)[std::string(name)] = Entry{std::string(user), std::string(secret)};
  return store(seal_, *entries);
}

KeychainResult<void> KeychainFile::remove(std::string_view name) const {
  auto lock = lock_store(seal_.folder());
  if (!lock) return std::unexpected(std::move(lock.error()));
  auto entries = load(seal_);
  if (!entries) return std::unexpected(std::move(entries.error()));
  const auto found = entries->find(name);
  if (found == entries->end()) return {};
  entries->erase(found);
  return store(seal_, *entries);
}

KeychainResult<std::vector<std::string>> KeychainFile::names(std::string_view prefix) const {
  auto lock = lock_store(seal_.folder());
  if (!lock) return std::unexpected(std::move(lock.error()));
  auto entries = load(seal_);
  if (!entries) return std::unexpected(std::move(entries.error()));
  std::vector<std::string> out;
  for (const auto& [name, e] : *entries)
    if (name.starts_with(prefix)) out.push_back(name);
  return out;
}

}  // namespace jvr_platform
