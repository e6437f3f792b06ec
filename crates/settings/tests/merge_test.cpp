// Merging the options window's changes: only what the user changed in the window replaces the
// live settings.
#include <gtest/gtest.h>

#include <functional>

#include "skerrydownloadmanager/settings/settings.hpp"

namespace {

using skerrydownloadmanager::settings::DebridAccount;
using skerrydownloadmanager::settings::Settings;
using skerrydownloadmanager::settings::SiteLogin;

using Change = std::function<void(Settings&)>;

// A record with secrets of every kind, as the live settings hold them when the window opens.
Settings signed_in() {
  Settings s;
  s.proxy_user = "me";
  s.proxy_pass = "proxy secret";
  s.site_logins = {{"https://files.example", "me", "site secret"}};
  DebridAccount account;
  account.id = 7;
  account.user = "me";
  account.state = "Premium";
  account.secret = R"({"token":"old"})";
  DebridAccount second = account;
  second.id = 3;
  second.user = "second";
  s.debrid_accounts = {account, second};
  return s;
}

TEST(MergeChanges, OnlyTheWindowsChangesReplaceLiveValues) {
  struct Case {
    const char* what;
    Change elsewhere;  // changed in the live record while the window was open
    Change in_window;  // changed by the user in the window
    Change expected;   // applied to the window-opening record: the merged record
  };
  const Case cases[] = {
      {"a limit in the window, the pane width in the main window",
       [](Settings& s) { s.categories_width = 300; }, [](Settings& s) { s.speed_limit_kb = 42; },
       [](Settings& s) {
         s.categories_width = 300;
         s.speed_limit_kb = 42;
       }},
      {"nothing changed anywhere", [](Settings&) {}, [](Settings&) {}, [](Settings&) {}},
      {"a sign-in refreshed while the window was open is kept",
       [](Settings& s) {
         s.debrid_accounts[0].secret = R"({"token":"new"})";
         s.debrid_accounts[0].state = "Refreshed";
       },
       [](Settings& s) { s.speed_limit_on = true; },
       [](Settings& s) {
         s.debrid_accounts[0].secret = R"({"token":"new"})";
         s.debrid_accounts[0].state = "Refreshed";
         s.speed_limit_on = true;
       }},
      {"a proxy password typed in the window",
       [](Settings& s) { s.proxy_pass = "changed elsewhere"; },
       [](Settings& s) { s.proxy_pass = "typed"; }, [](Settings& s) { s.proxy_pass = "typed"; }},
      {"a site login's password typed in the window", [](Settings&) {},
       [](Settings& s) { s.site_logins[0].password = "typed"; },
       [](Settings& s) { s.site_logins[0].password = "typed"; }},
      {"a secret cleared in the window", [](Settings&) {},
       [](Settings& s) { s.proxy_pass.clear(); }, [](Settings& s) { s.proxy_pass.clear(); }},
      {"both changed one setting: the window wins", [](Settings& s) { s.max_connections = 2; },
       [](Settings& s) { s.max_connections = 16; }, [](Settings& s) { s.max_connections = 16; }},
      {"a token renewed meanwhile survives the window renaming another account",
       [](Settings& s) { s.debrid_accounts[0].secret = R"({"token":"renewed"})"; },
       [](Settings& s) { s.debrid_accounts[1].user = "renamed"; },
       [](Settings& s) {
         s.debrid_accounts[0].secret = R"({"token":"renewed"})";
         s.debrid_accounts[1].user = "renamed";
       }},
      {"accounts removed in the window go, one added elsewhere stays",
       [](Settings& s) {
         s.debrid_accounts.push_back(s.debrid_accounts[0]);
         s.debrid_accounts[2].id = 9;
       },
       [](Settings& s) { s.debrid_accounts.clear(); },
       [](Settings& s) {
         s.debrid_accounts.erase(s.debrid_accounts.begin() + 1);
         s.debrid_accounts[0].id = 9;
       }},
      {"an account changed on both sides takes the window's form",
       [](Settings& s) { s.debrid_accounts[0].state = "Refreshed"; },
       [](Settings& s) { s.debrid_accounts[0].user = "renamed"; },
       [](Settings& s) { s.debrid_accounts[0].user = "renamed"; }},
      {"a snooze set meanwhile survives a window that never had one",
       [](Settings& s) { s.complete_snoozed_until = 1'900'000'000; }, [](Settings&) {},
       [](Settings& s) { s.complete_snoozed_until = 1'900'000'000; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Settings snapshot = signed_in();
    Settings live = snapshot;
    c.elsewhere(live);
    Settings edited = snapshot;
    c.in_window(edited);
    Settings expected = snapshot;
    c.expected(expected);

    Settings::merge_changes(live, snapshot, edited);
    EXPECT_EQ(live, expected);
    EXPECT_EQ(live.debrid_accounts, expected.debrid_accounts);
    EXPECT_EQ(live.proxy_pass, expected.proxy_pass);
  }
}

}  // namespace
