#include "skerrydownloadmanager/settings/json.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "skerrydownloadmanager/secrets/prepared.hpp"

namespace {

namespace fs = std::filesystem;
using skerrydownloadmanager::settings::read;
using skerrydownloadmanager::settings::read_text;
using skerrydownloadmanager::settings::Settings;
using skerrydownloadmanager::settings::write;

const fs::path kData = SKERRY_SETTINGS_TEST_DATA;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

nlohmann::json unordered(const nlohmann::ordered_json& v) {
  return nlohmann::json::parse(v.dump());
}

std::vector<std::string> keys_of(const nlohmann::ordered_json& object) {
  std::vector<std::string> keys;
  for (const auto& member : object.items())
    keys.push_back(member.key());
  return keys;
}

// The regional defaults follow the locale; pin it so that expectations hold anywhere.
class SettingsJson : public testing::Test {
 protected:
  void SetUp() override { ::setenv("LC_ALL", "de_DE.UTF-8", 1); }
};

// Each cases/NAME.json is read as the `settings` text; NAME.expect.json holds either
// {"error": text} or {"changed": members written differently from the defaults} and optionally
// the read-only "torrent_associations".
TEST_F(SettingsJson, fixture_cases_read_as_expected) {
  std::vector<fs::path> inputs;
  for (const auto& entry : fs::directory_iterator(kData / "cases")) {
    const auto name = entry.path().filename().string();
    if (name.ends_with(".json") && !name.ends_with(".expect.json")) inputs.push_back(entry.path());
  }
  std::ranges::sort(inputs);
  ASSERT_GE(inputs.size(), 50u);
  // The fixtures hold secrets in their stored forms; as the list writer does, take them as
  // they stand (their sealing has tests of its own).
  const skerrydownloadmanager::secrets::prepared::Reset prepared;

  const auto defaults = unordered(write(Settings::defaults()));
  for (const auto& input : inputs) {
    const auto stem = input.stem().string();
    SCOPED_TRACE(stem);
    const auto expect_path = kData / "cases" / (stem + ".expect.json");
    ASSERT_TRUE(fs::exists(expect_path));
    const auto expect = nlohmann::json::parse(slurp(expect_path));
    const auto got = read_text(slurp(input));
    if (expect.contains("error")) {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error(), expect["error"].get<std::string>());
      continue;
    }
    ASSERT_TRUE(got.has_value()) << got.error();
    auto want = defaults;
    for (const auto& [key, value] : expect["changed"].items()) {
      ASSERT_TRUE(defaults.contains(key) || key == "complete_snoozed_until" ||
                  key == "window_system")
          << key;
      want[key] = value;
    }
    EXPECT_EQ(unordered(write(*got)), want);
    EXPECT_EQ(got->torrent_associations, expect.value("torrent_associations", false));

    // What is written reads back as the same record; the read-only key comes back false.
    const auto again = read_text(write(*got).dump(2));
    ASSERT_TRUE(again.has_value()) << again.error();
    Settings back = *got;
    back.torrent_associations = false;
    EXPECT_EQ(*again, back);
  }
}

TEST_F(SettingsJson, default_record_writes_the_golden_key_order) {
  std::vector<std::string> golden;
  std::istringstream lines(slurp(kData / "default_keys.txt"));
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) golden.push_back(line);
  ASSERT_EQ(golden.size(), 126u);

  const auto written = write(Settings::defaults());
  EXPECT_EQ(keys_of(written), golden);
  for (const char* key :
       {"view", "window", "renderer", "language", "torrent_handler", "drop_target_pos"}) {
    EXPECT_TRUE(written.at(key).is_null()) << key;
  }

  // A snooze time and a window system take their places after their neighbours.
  Settings set = Settings::defaults();
  set.complete_snoozed_until = 1;
  set.window_system = skerrydownloadmanager::settings::WindowSystemPick::Wayland;
  auto with_both = golden;
  with_both.insert(std::ranges::find(with_both, "double_click_open"), "complete_snoozed_until");
  with_both.insert(std::ranges::find(with_both, "interface_size"), "window_system");
  EXPECT_EQ(keys_of(write(set)), with_both);
}

TEST_F(SettingsJson, defaults_read_back_unchanged_through_text_and_value) {
  const Settings defaults = Settings::defaults();
  const auto text = read_text(write(defaults).dump(2));
  ASSERT_TRUE(text.has_value()) << text.error();
  EXPECT_EQ(*text, defaults);
  const auto value = read(unordered(write(defaults)));
  ASSERT_TRUE(value.has_value()) << value.error();
  EXPECT_EQ(*value, defaults);
}

TEST_F(SettingsJson, object_shape_lets_a_list_file_parser_skip_unknown_keys) {
  const auto parsed = kiln_json::parse(R"({"theme": "x", "later": {"deep": [1, 2]}})",
                                       skerrydownloadmanager::settings::object_shape());
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  EXPECT_FALSE(parsed->contains("later"));
  EXPECT_EQ(parsed->at("theme"), "x");
}

}  // namespace
