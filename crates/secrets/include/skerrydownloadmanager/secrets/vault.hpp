#pragma once
// The sign-in vault: decides whether each sign-in of the settings is kept in the keychain
// (the file then holds only its reference) or sealed in the settings, and owns the thread
// "sign-ins" that writes queued sign-ins, reads each one back, and sweeps out entries the
// settings no longer refer to. Nobody waits for the keychain on the UI thread.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "skerrydownloadmanager/secrets/store.hpp"

namespace skerrydownloadmanager::secrets {

// What is known of the keychain.
enum class KeychainState : std::uint8_t { InUse = 1, Locked = 3, Missing = 4, Unknown = 255 };

// Where sign-ins are kept, as the options window tells it.
enum class Kept : std::uint8_t {
  Opening = 0,
  InKeychain = 1,
  NotUsed = 2,
  Locked = 3,
  Missing = 4
};

using TargetSet = std::unordered_set<Target, TargetHash>;
template <class V>
using TargetMap = std::unordered_map<Target, V, TargetHash>;

// Everything behind the vault's one mutex.
struct State {
  std::optional<TargetSet> swept;                          // the live set at the last sweep
  TargetMap<std::string> kept;                             // what the keychain is known to hold
  std::unordered_map<std::string, std::string> unread;     // name → reference that didn't read
  TargetMap<std::pair<std::string, std::string>> pending;  // (description, secret) to write
  TargetMap<std::string> in_settings;  // written and failed, or not attempted: stay sealed
  TargetSet live;                      // what the last saved settings refer to
  std::uint64_t generation = 0;        // +1 per confirmed keychain write
  KeychainState keychain = KeychainState::Unknown;
  bool sweep_requested = false;
  bool working = false;  // the thread is between taking work and finishing it
  bool thread_started = false;
};

class Vault {
 public:
  // Log lines never carry a secret: only names and fault texts.
  using Log = std::function<void(std::string_view)>;

  Vault(std::string service, std::string ns, bool enabled, bool may_start,
        std::unique_ptr<Store> store, Log log = {});
  ~Vault();
  Vault(const Vault&) = delete;
  Vault& operator=(const Vault&) = delete;

  const std::string& service() const { return service_; }
  const std::string& ns() const { return ns_; }
  bool enabled() const { return enabled_; }
  const Store& store() const { return *store_; }
  // (service, namespace "/" name).
  Target target(std::string_view name) const;

  // Starts the thread once, or wakes it for new work.
  void start();
  Kept kept();
  // Pending writes or a requested sweep: the controller polls again soon.
  bool busy();
  std::uint64_t generation();

  // Reads a "keychain:" reference (the store is asked on this thread, outside the lock); an
  // empty text when it cannot be read, its reference then kept for the next write.
  std::string open(std::string_view reference);

  // The list file is on disk: sweep when the live set changed since the last sweep.
  void saved();

  // One write of the settings: every sign-in placed through it, then finish.
  class Batch {
   public:
    explicit Batch(Vault& vault) : vault_(vault) {}
    // The text the file gets for the secret: its reference when the keychain holds exactly
    // it, else `seal` of it (queued for the keychain when it may go there); for an empty
    // secret the reference that didn't read at load, else empty. `seal` gives none when
    // sealing fails.
    std::optional<std::string> place(
        std::string_view name, std::string_view description, const std::string& secret,
        const std::function<std::optional<std::string>(const std::string&)>& seal);
    // Hands the vault the targets this write refers to; wakes the thread when it queued.
    void finish();

   private:
    Vault& vault_;
    std::unordered_set<std::string> used_;
    TargetSet wanted_;
    bool queued_ = false;
  };

  // The vault thread's steps, apart for tests that run them without a thread.
  void open_keychain();
  void run_once();
  void sweep();

  // A warning line of the sign-ins, to the vault's log.
  void log(std::string_view line) const;

  std::unique_lock<std::mutex> lock() { return std::unique_lock(mutex_); }
  State& state() { return state_; }  // only under lock()

 private:
  void loop(std::stop_token stop);

  std::string service_;
  std::string ns_;
  std::unique_ptr<Store> store_;
  Log log_;
  std::mutex mutex_;
  State state_;
  std::condition_variable_any wake_;
  bool enabled_;
  bool may_start_;
  std::jthread thread_;
};

// The namespace of a data folder: 8 hex digits of the folded FNV-1a hash of its lower-cased
// path text.
std::string namespace_of(std::string_view data_folder);

// The running program's vault, made on first use: the keychain is not used by a portable copy
// unless JVR_DATA_DIR is set.
Vault& global();

}  // namespace skerrydownloadmanager::secrets
