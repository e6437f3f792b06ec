#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "skerrydownloadmanager/settings/settings.hpp"

namespace {

using skerrydownloadmanager::regional::DateOrder;
using skerrydownloadmanager::settings::kDefaultBrowsers;
using skerrydownloadmanager::settings::Settings;

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  std::istringstream in{std::string(text)};
  for (std::string w; in >> w;)
    out.push_back(w);
  return out;
}

TEST(SettingsDefaults, fixed_texts_have_their_exact_form) {
  const Settings s = Settings::defaults();
  EXPECT_EQ(s.auto_types.size(), 1323u);
  EXPECT_EQ(words(s.auto_types).size(), 291u);
  EXPECT_EQ(s.auto_types.find("  "), std::string::npos);
  EXPECT_NE(s.auto_types.front(), ' ');
  EXPECT_NE(s.auto_types.back(), ' ');

  EXPECT_EQ(s.excluded_sites.size(), 131u);
  const auto sites = words(s.excluded_sites);
  ASSERT_EQ(sites.size(), 6u);
  EXPECT_TRUE(sites[0].starts_with("*."));
  EXPECT_EQ(sites[2], "*." + sites[1]);
  EXPECT_TRUE(sites[5].starts_with("*."));
}

TEST(SettingsDefaults, browsers_are_the_twelve_in_order_all_on) {
  const Settings s = Settings::defaults();
  ASSERT_EQ(s.browsers.size(), 12u);
  for (std::size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(s.browsers[i].first, kDefaultBrowsers[i]);
    EXPECT_TRUE(s.browsers[i].second);
  }
  EXPECT_EQ(s.browsers.front().first, "Apple Safari");
  EXPECT_EQ(s.browsers.back().first, "Zen Browser");
}

TEST(SettingsDefaults, machine_facts_fill_torrent_switches_and_regional_block) {
  ::setenv("LC_ALL", "en_US.UTF-8", 1);
  const Settings s = Settings::defaults();
  EXPECT_EQ(s.torrent_incoming, ::geteuid() == 0);
  EXPECT_EQ(s.torrent_upnp, s.torrent_incoming);
  EXPECT_FALSE(s.regional.custom);
  EXPECT_EQ(s.regional.order, DateOrder::Mdy);
  EXPECT_FALSE(s.regional.clock24);
  EXPECT_EQ(s.regional.week_start, 0);
}

TEST(SettingsDefaults, missing_default_browsers_are_appended_switched_on) {
  Settings s;
  s.browsers = {{"Opera", false}, {"Netscape", true}, {"mozilla firefox", false}};
  skerrydownloadmanager::settings::add_missing_browsers(s);
  ASSERT_EQ(s.browsers.size(), 14u);
  EXPECT_EQ(s.browsers[0], (std::pair<std::string, bool>{"Opera", false}));
  EXPECT_EQ(s.browsers[1].first, "Netscape");
  EXPECT_EQ(s.browsers[2].first, "mozilla firefox");
  EXPECT_EQ(s.browsers[3], (std::pair<std::string, bool>{"Apple Safari", true}));
  // Names match exactly, case included: the lower-case copy does not stand for Firefox.
  EXPECT_EQ(s.browsers[11], (std::pair<std::string, bool>{"Mozilla Firefox", true}));
  EXPECT_EQ(s.browsers.back().first, "Zen Browser");

  skerrydownloadmanager::settings::add_missing_browsers(s);
  EXPECT_EQ(s.browsers.size(), 14u);
}

}  // namespace
