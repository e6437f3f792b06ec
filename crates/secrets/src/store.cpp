#include "skerrydownloadmanager/secrets/store.hpp"

#include <cstdlib>

#include "jvr_platform/keychain_file.hpp"
#include "kiln_text/utf8.hpp"

namespace skerrydownloadmanager::secrets {
namespace {

constexpr std::string_view kPrefix = "keychain:";

jvr_platform::KeychainFile file_of(const std::optional<std::string>& folder) {
  return jvr_platform::KeychainFile(folder ? jvr_platform::UserSeal(*folder)
                                           : jvr_platform::UserSeal::standard());
}

Fault fault_of(const jvr_platform::KeychainError& e) {
  return e.missing ? Fault::no_keychain() : Fault::message(e.text);
}

}  // namespace

std::string Fault::text() const {
  switch (kind_) {
    case Kind::NoKeychain:
      return "no keychain";
    case Kind::Locked:
      return "the keychain is locked";
    case Kind::Message:
      break;
  }
  return text_;
}

std::optional<Target> Target::parse(std::string_view text) {
  if (text.size() < kPrefix.size() || !text.starts_with(kPrefix)) return std::nullopt;
  const std::string_view rest = text.substr(kPrefix.size());
  const auto slash = rest.find('/');
  if (slash == std::string_view::npos || slash == 0) return std::nullopt;
  const std::string_view key = rest.substr(slash + 1);
  if (key.empty() || key.find('/') == std::string_view::npos) return std::nullopt;
  return Target{std::string(rest.substr(0, slash)), std::string(key)};
}

std::string Target::reference() const {
  return std::string(kPrefix) + service + "/" + key;
}

std::string_view key_name(std::string_view key) {
  const auto slash = key.find('/');
  return slash == std::string_view::npos ? key : key.substr(slash + 1);
}

std::size_t TargetHash::operator()(const Target& t) const {
  const std::hash<std::string> h;
  return h(t.service) ^ (h(t.key) * 1099511628211ULL);
}

System::System() = default;
System::System(std::string folder) : folder_(std::move(folder)) {}

Result<void> System::probe(const std::string& service) const {
  auto keys = list(service);
  if (!keys) return std::unexpected(std::move(keys.error()));
  return {};
}

Result<std::optional<std::string>> System::read(const std::string& service,
                                                const std::string& key) const {
  auto got = file_of(folder_).read(service + "/" + key);
  if (!got) return std::unexpected(fault_of(got.error()));
  if (*got && !kiln_text::valid_utf8(**got)) return std::unexpected(Fault::message("not UTF-8"));
  return *got;
}

Result<void> System::write(const std::string& service, const std::string& key,
                           const std::string& user, const std::string& secret) const {
  if (secret.size() > kMaxSecret) {
    return std::unexpected(Fault::message("longer than the keychain takes"));
  }
  if (!kiln_text::valid_utf8(secret)) return std::unexpected(Fault::message("not UTF-8"));
  auto done = file_of(folder_).write(service + "/" + key, user, secret);
  if (!done) return std::unexpected(fault_of(done.error()));
  return {};
}

Result<void> System::remove(const std::string& service, const std::string& key) const {
  auto done = file_of(folder_).remove(service + "/" + key);
  if (!done) return std::unexpected(fault_of(done.error()));
  return {};
}

Result<std::vector<std::string>> System::list(const std::string& service) const {
  const std::string prefix = service + "/";
  auto names = file_of(folder_).names(prefix);
  if (!names) return std::unexpected(fault_of(names.error()));
  for (auto& name : *names)
    name.erase(0, prefix.size());
  return *names;
}

std::string service() {
  if (const char* v = std::getenv("JVR_KEYCHAIN_SERVICE"); v != nullptr) {
    const std::string_view text(v);
    if (text.starts_with("JVR-test-") && text.find('/') == std::string_view::npos &&
        kiln_text::valid_utf8(text)) {
      return std::string(text);
    }
  }
  return "Skerry Download Manager";
}

int forget_all(const Store& store, const std::string& service,
               const std::function<void(std::string_view)>& out,
               const std::function<void(std::string_view)>& err) {
  auto keys = store.list(service);
  std::size_t removed = 0;
  if (keys) {
    for (const auto& key : *keys) {
      auto done = store.remove(service, key);
      if (!done) {
        keys = std::unexpected(done.error());
        break;
      }
      ++removed;
    }
  }
  if (!keys) {
    if (keys.error().kind() == Fault::Kind::NoKeychain) return 0;
    err("Error: " + keys.error().text());
    return 1;
  }
  out(std::to_string(removed) + " sign-in(s) removed from the keychain");
  return 0;
}

}  // namespace skerrydownloadmanager::secrets
