/*
 * Pins down the rules the keychain code keeps: how a textual reference splits into service and
 * key, which service name is in force, and what a store reports for present, missing and refused
 * entries. The System tests run against a temporary folder of their own, so no entries pass from
 * one to the next. A missing entry is an ordinary success with nothing in it, while an oversized
 * or badly encoded secret is a fault. The last test fills two services and checks that clearing
 * one leaves the other alone.
 */
#include "skerrydownloadmanager/secrets/store.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jvr_test/temp_dir.hpp"

namespace {

using namespace skerrydownloadmanager::secrets;

TEST(Target, references_parse_only_with_a_service_and_a_namespaced_key) {
  struct Case {
    const char* text;
    std::optional<Target> want;
  };
  // The service ends at the first slash and the rest is the key, which may hold more slashes:
  // "svc/ns/debrid/3" gives "svc" and "ns/debrid/3". The key needs a slash of its own, though the
  // name after it may be empty, as in "ns/". The prefix is case-sensitive.
  const Case cases[] = {
      {"keychain:svc/ns/name", Target{"svc", "ns/name"}},
      {"keychain:svc/ns/", Target{"svc", "ns/"}},
      {"keychain:svc/ns/debrid/3", Target{"svc", "ns/debrid/3"}},
      {"keychain:svc/name", std::nullopt},
      {"keychain:/ns/name", std::nullopt},
      {"keychain:svc/", std::nullopt},
      {"keychain:svc", std::nullopt},
      {"keychain:", std::nullopt},
      {"Keychain:svc/ns/name", std::nullopt},
      {"dpapi:AAAA", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Target::parse(c.text), c.want);
  }
  EXPECT_EQ(Target({"svc", "ns/proxy"}).reference(), "keychain:svc/ns/proxy");
  // Only the part up to the first slash goes, so a name with a slash in it stays whole.
  EXPECT_EQ(key_name("ns/debrid/3"), "debrid/3");
  EXPECT_EQ(key_name("plain"), "plain");
}

TEST(Service, only_a_test_name_without_a_slash_replaces_the_product_name) {
  struct Case {
    const char* value;
    const char* want;
  };
  // A slash in the service would shift the split that Target::parse makes at the first slash, so
  // such a value falls back to the product name like an unset one.
  const Case cases[] = {
      {"JVR-test-a", "JVR-test-a"},           {"JVR-test-a/b", "Skerry Download Manager"},
      {"JVR-tes", "Skerry Download Manager"}, {"other", "Skerry Download Manager"},
      {nullptr, "Skerry Download Manager"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    const jvr_test::ScopedEnv env("JVR_KEYCHAIN_SERVICE", c.value);
    EXPECT_EQ(service(), c.want);
  }
}

TEST(System, keeps_entries_per_service_and_removes_missing_ones_quietly) {
  jvr_test::TempDir dir;
  const System store(dir.path().string());
  ASSERT_TRUE(store.probe("svc").has_value());
  EXPECT_EQ(store.list("svc").value(), std::vector<std::string>{});
  EXPECT_EQ(store.read("svc", "ns/proxy").value(), std::nullopt);

  ASSERT_TRUE(store.write("svc", "ns/proxy", "Proxy (me)", "pw").has_value());
  // The same key under a second service: the read of "svc" below must still give "pw", not
  // "other".
  ASSERT_TRUE(store.write("svc2", "ns/proxy", "", "other").has_value());
  // The limit is inclusive: exactly kMaxSecret characters are stored, one more is refused.
  ASSERT_TRUE(store.write("svc", "ns/login/00", "", std::string(kMaxSecret, 'x')).has_value());
  EXPECT_EQ(store.write("svc", "ns/long", "", std::string(kMaxSecret + 1, 'x')).error().kind(),
            Fault::Kind::Message);
  EXPECT_EQ(store.read("svc", "ns/proxy").value(), std::optional<std::string>("pw"));
  // "ns/long" is absent, so the refused write left no entry behind.
  EXPECT_EQ(store.list("svc").value(), (std::vector<std::string>{"ns/login/00", "ns/proxy"}));
  ASSERT_TRUE(store.remove("svc", "ns/proxy").has_value());
  ASSERT_TRUE(store.remove("svc", "ns/proxy").has_value());
  EXPECT_EQ(store.read("svc", "ns/proxy").value(), std::nullopt);
  // Neither byte can occur in UTF-8, so the secret is refused.
  EXPECT_EQ(store.write("svc", "ns/bad", "", "\xff\xfe").error(), Fault::message("not UTF-8"));
}

TEST(System, no_folder_is_no_keychain) {
  const jvr_test::ScopedEnv test("JVR_TEST_SEAL_DIR", nullptr);
  const jvr_test::ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
  const jvr_test::ScopedEnv home("HOME", nullptr);
  const System store;
  EXPECT_EQ(store.probe("svc").error().text(), "no keychain");
}

TEST(ForgetAll, removes_every_entry_of_the_service_and_counts_them) {
  jvr_test::TempDir dir;
  const System store(dir.path().string());
  std::vector<std::string> out;
  std::vector<std::string> err;
  // The returned callback refers to the vector it was given, so out and err must outlive it.
  const auto to = [](std::vector<std::string>& v) {
    return [&v](std::string_view line) { v.emplace_back(line); };
  };
  EXPECT_EQ(forget_all(store, "svc", to(out), to(err)), 0);
  EXPECT_EQ(out, std::vector<std::string>{"0 sign-in(s) removed from the keychain"});

  ASSERT_TRUE(store.write("svc", "a/proxy", "", "1").has_value());
  ASSERT_TRUE(store.write("svc", "b/proxy", "", "2").has_value());
  ASSERT_TRUE(store.write("kept", "a/proxy", "", "3").has_value());
  // The callback appends, so the first run's line has to go before the second is compared.
  out.clear();
  EXPECT_EQ(forget_all(store, "svc", to(out), to(err)), 0);
  EXPECT_EQ(out, std::vector<std::string>{"2 sign-in(s) removed from the keychain"});
  EXPECT_TRUE(err.empty());
  EXPECT_EQ(store.list("kept").value().size(), 1u);
}

}  // namespace
