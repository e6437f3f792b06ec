/*
 * Drives the vault step by step against a keychain held in memory. A save puts each sign-in
 * through a batch and gets back the text for the settings: the sealed form at first, a keychain
 * reference once the entry has been written and read back. The work() helper does the writing and
 * sweeping between saves on the test's own thread, so the results don't depend on timing; one test
 * near the end lets the real thread run instead. Faults set in Memory show how the vault falls
 * back to the sealed form.
 */
#include "skerrydownloadmanager/secrets/vault.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

namespace {

using namespace skerrydownloadmanager::secrets;

// A keychain in memory whose faults the test chooses.
struct Memory {
  // FakeStore's methods take this lock because the vault may call them from its own thread. The
  // tests touch the fields without it, which works because they do so only with vaults made with
  // may_start false.
  std::mutex mutex;
  std::map<std::string, std::string> entries;  // service "/" key → secret
  // A fault that is set fails each such call until it is reset.
  std::optional<Fault> probe_fault;
  std::optional<Fault> write_fault;
  bool garble = false;  // reads give back something else
  // Counts attempts, failed ones too, so 0 proves that the vault never tried.
  int writes = 0;
};

// The state lives in Memory, outside the store, because the vault owns the store while the test
// still needs to set faults and look at entries. The reference also lets the const methods change
// it.
class FakeStore final : public Store {
 public:
  explicit FakeStore(Memory& m) : m_(m) {}
  Result<void> probe(const std::string&) const override {
    const std::lock_guard held(m_.mutex);
    if (m_.probe_fault) return std::unexpected(*m_.probe_fault);
    return {};
  }
  Result<std::optional<std::string>> read(const std::string& s,
                                          const std::string& k) const override {
    const std::lock_guard held(m_.mutex);
    const auto found = m_.entries.find(s + "/" + k);
    if (found == m_.entries.end()) return std::optional<std::string>();
    // Garbling affects only entries that exist; a missing one still reads as nothing.
    return std::optional<std::string>(m_.garble ? "other" : found->second);
  }
  Result<void> write(const std::string& s, const std::string& k, const std::string&,
                     const std::string& secret) const override {
    const std::lock_guard held(m_.mutex);
    ++m_.writes;
    if (m_.write_fault) return std::unexpected(*m_.write_fault);
    m_.entries[s + "/" + k] = secret;
    return {};
  }
  Result<void> remove(const std::string& s, const std::string& k) const override {
    const std::lock_guard held(m_.mutex);
    m_.entries.erase(s + "/" + k);
    return {};
  }
  Result<std::vector<std::string>> list(const std::string& s) const override {
    const std::lock_guard held(m_.mutex);
    std::vector<std::string> keys;
    // The slash belongs to the prefix, so listing "svc" doesn't pick up "svc2/...". The key comes
    // back without the service: "svc/ns/proxy" becomes "ns/proxy".
    for (const auto& [name, v] : m_.entries)
      if (name.starts_with(s + "/")) keys.push_back(name.substr(s.size() + 1));
    return keys;
  }

 private:
  Memory& m_;
};

// Leaves the secret readable behind the prefix, so a test can tell from the result which value was
// sealed.
std::optional<std::string> fake_seal(const std::string& secret) {
  return "dpapi:" + secret;
}

class VaultTest : public testing::Test {
 protected:
  // With may_start false the test plays the thread's part through work(). The log callback
  // captures the fixture, so the vault must not outlive it.
  std::unique_ptr<Vault> make(bool enabled = true, bool may_start = false) {
    return std::make_unique<Vault>("svc", "ns", enabled, may_start,
                                   std::make_unique<FakeStore>(memory),
                                   [this](std::string_view line) { logged.emplace_back(line); });
  }
  // One write of the settings with these (name, secret) sign-ins.
  static std::vector<std::string> save(Vault& v,
                                       std::vector<std::pair<std::string, std::string>> signins) {
    // One batch stands for one write of the settings; repeated names are numbered within it, so
    // the sign-ins of a save must share it.
    Vault::Batch batch(v);
    std::vector<std::string> out;
    for (const auto& [name, secret] : signins)
      out.push_back(batch.place(name, "about " + name, secret, fake_seal).value());
    batch.finish();
    return out;
  }
  // What the vault thread does once.
  static void work(Vault& v) {
    // Opening comes first because its probe decides whether anything is written at all; the sweep
    // comes last, after the queued writes.
    v.open_keychain();
    v.run_once();
    v.sweep();
  }

  Memory memory;
  std::vector<std::string> logged;
};

TEST_F(VaultTest, a_signin_moves_into_the_keychain_in_two_saves) {
  auto v = make();
  EXPECT_EQ(save(*v, {{"proxy", "pw"}}), std::vector<std::string>{"dpapi:pw"});
  // The settings hold the sealed form until the keychain has the entry, so the secret is never
  // without a copy.
  EXPECT_TRUE(v->busy());
  work(*v);
  // The generation moves with a verified write, which shows that a further save would now get a
  // reference.
  EXPECT_EQ(v->generation(), 1u);
  EXPECT_EQ(memory.entries.at("svc/ns/proxy"), "pw");
  EXPECT_EQ(save(*v, {{"proxy", "pw"}}), std::vector<std::string>{"keychain:svc/ns/proxy"});
  EXPECT_FALSE(v->busy());
  // Unchanged again: the same reference, nothing queued.
  EXPECT_EQ(save(*v, {{"proxy", "pw"}}), std::vector<std::string>{"keychain:svc/ns/proxy"});
  EXPECT_FALSE(v->busy());

  // A changed secret goes back to the sealed form and is queued over the same target.
  EXPECT_EQ(save(*v, {{"proxy", "new"}}), std::vector<std::string>{"dpapi:new"});
  work(*v);
  EXPECT_EQ(memory.entries.at("svc/ns/proxy"), "new");
  EXPECT_EQ(v->generation(), 2u);
  EXPECT_EQ(logged.front(), "sign-ins: kept in the system's keychain");
}

TEST_F(VaultTest, repeated_names_are_numbered_within_one_write) {
  auto v = make();
  work(*v);
  save(*v, {{"debrid/7", "a"}, {"debrid/7", "b"}, {"debrid/7", "c"}});
  work(*v);
  // The first of the equal names keeps its plain form; numbering starts at 2.
  EXPECT_EQ(memory.entries.at("svc/ns/debrid/7"), "a");
  EXPECT_EQ(memory.entries.at("svc/ns/debrid/7-2"), "b");
  EXPECT_EQ(memory.entries.at("svc/ns/debrid/7-3"), "c");
}

TEST_F(VaultTest, a_failed_write_keeps_the_signin_sealed_and_is_not_queued_again) {
  auto v = make();
  memory.write_fault = Fault::message("disk full");
  save(*v, {{"proxy", "pw"}});
  work(*v);
  EXPECT_EQ(logged.back(),
            "sign-ins: proxy couldn't be written to the keychain (disk full); kept in the "
            "settings");
  EXPECT_EQ(save(*v, {{"proxy", "pw"}}), std::vector<std::string>{"dpapi:pw"});
  // The vault remembers the value that failed. Otherwise each save of the same settings would
  // queue the same write again.
  EXPECT_FALSE(v->busy());
  // A new value is tried again.
  save(*v, {{"proxy", "pw2"}});
  EXPECT_TRUE(v->busy());

  // A write that reads back otherwise counts as failed.
  memory.write_fault.reset();
  // The entry is stored as "pw2" but reads back as "other", so the generation stays 0 and the
  // reference isn't handed out.
  memory.garble = true;
  work(*v);
  EXPECT_EQ(v->generation(), 0u);
  EXPECT_NE(logged.back().find("it reads back otherwise"), std::string::npos);
}

TEST_F(VaultTest, a_locked_keychain_stops_every_later_queueing) {
  auto v = make();
  memory.write_fault = Fault::locked();
  save(*v, {{"proxy", "pw"}});
  work(*v);
  EXPECT_EQ(v->kept(), Kept::Locked);
  // Unlike an ordinary write fault, a locked keychain also holds back changed values and new
  // names.
  save(*v, {{"proxy", "other"}, {"login/1", "x"}});
  EXPECT_FALSE(v->busy());
}

TEST_F(VaultTest, no_keychain_keeps_everything_in_the_settings) {
  auto v = make();
  // The fault is found only when work() opens the keychain, so the first save is still accepted
  // before it.
  memory.probe_fault = Fault::no_keychain();
  save(*v, {{"proxy", "pw"}});
  work(*v);
  EXPECT_EQ(v->kept(), Kept::Missing);
  EXPECT_EQ(logged.front(), "sign-ins: no keychain (no keychain); kept in the settings");
  EXPECT_EQ(memory.writes, 0);
  EXPECT_EQ(save(*v, {{"proxy", "pw"}}), std::vector<std::string>{"dpapi:pw"});
  EXPECT_FALSE(v->busy());
}

TEST_F(VaultTest, a_disabled_vault_never_queues_but_still_reads_references) {
  // Settings saved while the vault was enabled may still hold references, so reading has to work
  // without it.
  memory.entries["svc/ns/proxy"] = "pw";
  auto v = make(false);
  EXPECT_EQ(v->kept(), Kept::NotUsed);
  EXPECT_EQ(v->open("keychain:svc/ns/proxy"), "pw");
  EXPECT_EQ(save(*v, {{"proxy", "pw"}}), std::vector<std::string>{"dpapi:pw"});
  EXPECT_FALSE(v->busy());
}

TEST_F(VaultTest, an_unreadable_reference_survives_while_its_secret_stays_empty) {
  auto v = make();
  EXPECT_EQ(v->open("keychain:svc/ns/login/abc"), "");
  EXPECT_EQ(logged.back(),
            "sign-ins: login/abc can't be read from the keychain (no such entry); its reference "
            "is kept");
  // The key has no namespace, so Target::parse refuses the text and there is no name to log.
  EXPECT_EQ(v->open("keychain:svc/name"), "");
  EXPECT_EQ(logged.back(), "sign-ins: a keychain reference that doesn't read");

  // The empty secret alone doesn't bring the reference back: "login/abc" had one that failed to
  // open, "proxy" had none and stays empty.
  EXPECT_EQ(save(*v, {{"login/abc", ""}, {"proxy", ""}}),
            (std::vector<std::string>{"keychain:svc/ns/login/abc", ""}));
  // It stays wanted: a sweep leaves its entry.
  memory.entries["svc/ns/login/abc"] = "came back";
  v->saved();
  work(*v);
  EXPECT_TRUE(memory.entries.contains("svc/ns/login/abc"));
  // Once the user types a new secret, it replaces the reference.
  EXPECT_EQ(save(*v, {{"login/abc", "typed"}}), std::vector<std::string>{"dpapi:typed"});
}

TEST_F(VaultTest, a_sweep_removes_only_this_folders_unwanted_entries) {
  // One entry for each case: unwanted in this namespace, still wanted, and in another namespace
  // that the sweep must not touch.
  memory.entries = {{"svc/ns/proxy", "old"}, {"svc/ns/login/1", "keep"}, {"svc/other/proxy", "x"}};
  auto v = make();
  // Reading the reference ties login/1 to its entry, so the save below keeps it and the sweep sees
  // it as wanted.
  v->open("keychain:svc/ns/login/1");
  save(*v, {{"login/1", "keep"}});
  v->saved();  // the first save of a run always sweeps
  EXPECT_TRUE(v->busy());
  work(*v);
  EXPECT_EQ(memory.entries, (std::map<std::string, std::string>{{"svc/ns/login/1", "keep"},
                                                                {"svc/other/proxy", "x"}}));
  EXPECT_EQ(logged.back(), "sign-ins: proxy removed from the keychain");
  // Nothing changed since: no sweep.
  save(*v, {{"login/1", "keep"}});
  v->saved();
  EXPECT_FALSE(v->busy());
}

TEST_F(VaultTest, the_thread_writes_queued_signins_and_stops_with_the_vault) {
  auto v = make(true, true);
  EXPECT_EQ(save(*v, {{"proxy", "pw"}}), std::vector<std::string>{"dpapi:pw"});
  // The minute is only an upper bound for a slow machine; the loop ends as soon as the generation
  // moves.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (v->generation() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(v->generation(), 1u);
  EXPECT_EQ(v->kept(), Kept::InKeychain);
  EXPECT_EQ(save(*v, {{"proxy", "pw"}}), std::vector<std::string>{"keychain:svc/ns/proxy"});
  // Destroys the vault while the fixture's memory and log still exist, since its thread uses both.
  v.reset();
}

TEST(NamespaceOf, is_eight_hex_digits_of_the_lowercased_folder) {
  const std::string a = namespace_of("/Home/Me/Data");
  // The two 32-bit halves of the hash are folded into one, which prints as eight digits.
  EXPECT_EQ(a.size(), 8u);
  EXPECT_EQ(a, namespace_of("/home/me/data"));
  EXPECT_NE(a, namespace_of("/home/me/data2"));
  // FNV-1a of nothing is the offset basis, folded: 0xcbf29ce4 ^ 0x84222325.
  EXPECT_EQ(namespace_of(""), "4fd0bfc1");
}

}  // namespace
