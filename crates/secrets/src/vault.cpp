#include "skerrydownloadmanager/secrets/vault.hpp"

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include <openssl/crypto.h>

#include "jvr_platform/data_dir.hpp"
#include "kiln_tasks/thread.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/fnv.hpp"

namespace skerrydownloadmanager::secrets {

Vault::Vault(std::string service, std::string ns, bool enabled, bool may_start,
             std::unique_ptr<Store> store, Log log)
    : service_(std::move(service)),
      ns_(std::move(ns)),
      store_(std::move(store)),
      log_(std::move(log)),
      enabled_(enabled),
      may_start_(may_start) {}

Vault::~Vault() {
  if (thread_.joinable()) {
    thread_.request_stop();
    thread_.join();
  }
}

Target Vault::target(std::string_view name) const {
  return Target{service_, ns_ + "/" + std::string(name)};
}

void Vault::log(std::string_view line) const {
  if (log_) log_(line);
}

void Vault::start() {
  {
    auto held = lock();
    if (!may_start_ || state_.thread_started) {
      held.unlock();
      wake_.notify_all();
      return;
    }
    state_.thread_started = true;
  }
  // A thread that throws, or none, may be started again by the next ask; the owner's log is
  // told.
  auto stopped = [this](const kiln_tasks::Fault& fault) {
    log(std::string(fault.place.name()) + ": " + fault.text());
    auto held = lock();
    state_.thread_started = false;
  };
  thread_ = kiln_tasks::start_thread("sign-ins", std::move(stopped),
                                     [this](std::stop_token stop) { loop(std::move(stop)); });
}

Kept Vault::kept() {
  if (!enabled_) return Kept::NotUsed;
  {
    auto held = lock();
    if (state_.keychain != KeychainState::Unknown) {
      return static_cast<Kept>(static_cast<std::uint8_t>(state_.keychain));
    }
  }
  start();
  return Kept::Opening;
}

bool Vault::busy() {
  auto held = lock();
  return !state_.pending.empty() || state_.sweep_requested || state_.working;
}

std::uint64_t Vault::generation() {
  auto held = lock();
  return state_.generation;
}

std::string Vault::open(std::string_view reference) {
  const auto target = Target::parse(reference);
  if (!target) {
    log("sign-ins: a keychain reference that doesn't read");
    return {};
  }
  const std::string name(key_name(target->key));
  bool missing = false;
  {
    auto held = lock();
    missing = state_.keychain == KeychainState::Missing;
  }
  Result<std::optional<std::string>> got =
      missing ? std::unexpected(Fault::no_keychain()) : store_->read(target->service, target->key);
  auto held = lock();
  if (!got && got.error().kind() == Fault::Kind::NoKeychain &&
      state_.keychain == KeychainState::Unknown) {
    state_.keychain = KeychainState::Missing;
  }
  if (got && *got) {
    state_.unread.erase(name);
    state_.kept[*target] = **got;
    return **got;
  }
  const std::string why = got ? std::string("no such entry") : got.error().text();
  state_.unread[name] = std::string(reference);
  held.unlock();
  log("sign-ins: " + name + " can't be read from the keychain (" + why +
      "); its reference is kept");
  return {};
}

void Vault::saved() {
  if (!enabled_) return;
  {
    auto held = lock();
    if (state_.swept && *state_.swept == state_.live) return;
    state_.sweep_requested = true;
  }
  start();
}

std::optional<std::string> Vault::Batch::place(
    std::string_view name, std::string_view description, const std::string& secret,
    const std::function<std::optional<std::string>(const std::string&)>& seal) {
  std::string unique(name);
  for (int n = 2; !used_.insert(unique).second; ++n)
    unique = std::string(name) + "-" + std::to_string(n);

  if (secret.empty()) {
    auto held = vault_.lock();
    const auto found = vault_.state_.unread.find(unique);
    if (found == vault_.state_.unread.end()) return std::string();
    if (auto t = Target::parse(found->second)) wanted_.insert(*t);
    return found->second;
  }
  if (vault_.enabled_) {
    const Target target = vault_.target(unique);
    wanted_.insert(target);
    auto held = vault_.lock();
    State& s = vault_.state_;
    if (const auto kept = s.kept.find(target); kept != s.kept.end() && kept->second == secret) {
      return target.reference();
    }
    const auto failed = s.in_settings.find(target);
    const bool failed_before = failed != s.in_settings.end() && failed->second == secret;
    if (!failed_before && s.keychain != KeychainState::Locked &&
        s.keychain != KeychainState::Missing) {
      s.pending.insert_or_assign(target, std::pair(std::string(description), secret));
      queued_ = true;
    }
  }
  return seal(secret);
}

void Vault::Batch::finish() {
  {
    auto held = vault_.lock();
    vault_.state_.live = std::move(wanted_);
  }
  wanted_.clear();
  if (queued_) vault_.start();
  queued_ = false;
}

void Vault::open_keychain() {
  {
    auto held = lock();
    if (state_.keychain != KeychainState::Unknown) return;
  }
  const auto probed = store_->probe(service_);
  KeychainState now = KeychainState::InUse;
  std::string line = "sign-ins: kept in the system's keychain";
  if (!probed && probed.error().kind() == Fault::Kind::Locked) {
    now = KeychainState::Locked;
    line = "sign-ins: the keychain is locked; kept in the settings";
  } else if (!probed) {
    now = KeychainState::Missing;
    line = "sign-ins: no keychain (" + probed.error().text() + "); kept in the settings";
  }
  {
    auto held = lock();
    state_.keychain = now;
  }
  log(line);
}

void Vault::run_once() {
  KeychainState now;
  TargetMap<std::pair<std::string, std::string>> work;
  {
    auto held = lock();
    now = state_.keychain;
    work.swap(state_.pending);
  }
  for (auto& [target, entry] : work) {
    auto& [description, secret] = entry;
    if (now != KeychainState::InUse) {
      auto held = lock();
      state_.in_settings[target] = secret;
      continue;
    }
    auto done = store_->write(target.service, target.key, description, secret);
    if (done) {
      const auto back = store_->read(target.service, target.key);
      if (!back) {
        done = std::unexpected(back.error());
      } else if (!*back || **back != secret) {
        done = std::unexpected(Fault::message("it reads back otherwise"));
      }
    }
    const std::string name(key_name(target.key));
    auto held = lock();
    if (done) {
      state_.in_settings.erase(target);
      state_.kept[target] = secret;
      ++state_.generation;
      held.unlock();
      log("sign-ins: " + name + " kept in the keychain");
    } else {
      if (done.error().kind() == Fault::Kind::Locked) state_.keychain = KeychainState::Locked;
      state_.in_settings[target] = secret;
      held.unlock();
      log("sign-ins: " + name + " couldn't be written to the keychain (" + done.error().text() +
          "); kept in the settings");
    }
  }
}

void Vault::sweep() {
  TargetSet live;
  {
    auto held = lock();
    if (!state_.sweep_requested) return;
    state_.sweep_requested = false;
    if (state_.keychain != KeychainState::InUse) return;
    live = state_.live;
  }
  auto keys = store_->list(service_);
  if (!keys) {
    log("sign-ins: the keychain's entries can't be listed (" + keys.error().text() + ")");
  } else {
    const std::string own = ns_ + "/";
    for (const auto& key : *keys) {
      const Target target{service_, key};
      if (!key.starts_with(own) || live.contains(target)) continue;
      const std::string name(key_name(key));
      if (auto done = store_->remove(service_, key); !done) {
        log("sign-ins: " + name + " couldn't be removed from the keychain (" + done.error().text() +
            ")");
        continue;
      }
      {
        auto held = lock();
        state_.kept.erase(target);
      }
      log("sign-ins: " + name + " removed from the keychain");
    }
  }
  auto held = lock();
  state_.swept = std::move(live);
}

void Vault::loop(std::stop_token stop) {
  while (!stop.stop_requested()) {
    bool unopened = false;
    {
      auto held = lock();
      const bool woken = wake_.wait(held, stop, [&] {
        return state_.keychain == KeychainState::Unknown || !state_.pending.empty() ||
               state_.sweep_requested;
      });
      if (!woken) return;
      unopened = state_.keychain == KeychainState::Unknown;
      state_.working = true;
    }
    if (unopened) open_keychain();
    run_once();
    sweep();
    auto held = lock();
    state_.working = false;
  }
}

std::string namespace_of(std::string_view data_folder) {
  const std::uint64_t hash = kiln_text::fnv1a(kiln_text::ascii_lower(data_folder));
  const auto folded = static_cast<std::uint32_t>((hash >> 32) ^ hash);
  char text[9];
  std::snprintf(text, sizeof text, "%08x", folded);
  return text;
}

Vault& global() {
  // The thread seals with the crypto library, which tears itself down at exit: set up first, its
  // teardown comes after the vault's (which joins the thread). Asked for no option, the library
  // answers at once and sets nothing up, so its teardown would be registered later, by the
  // thread's first use, and run before the vault's.
  static const bool crypto =
      OPENSSL_init_crypto(OPENSSL_INIT_ADD_ALL_CIPHERS | OPENSSL_INIT_ADD_ALL_DIGESTS, nullptr) ==
      1;
  (void)crypto;
  static Vault vault = [] {
    const auto folder = jvr_platform::data_dir();
    const bool enabled = std::getenv("JVR_DATA_DIR") != nullptr || !jvr_platform::portable_dir();
    return Vault(service(), namespace_of(folder ? folder->string() : std::string()), enabled, true,
                 std::make_unique<System>(), [](std::string_view line) {
                   std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
                 });
  }();
  return vault;
}

}  // namespace skerrydownloadmanager::secrets
