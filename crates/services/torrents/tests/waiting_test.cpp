// The records of the magnet links a caller waits for, in the torrents folder of the data
// folder the test process has.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kiln_os/regular_file.hpp"
#include "lab.hpp"
#include "skerrydownloadmanager/torrents/waiting.hpp"

namespace {

mode_t mode_of(const std::filesystem::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode;
}

void plant(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// What a record keeps comes back as it was; what stands beside the records that is none of
// them is left out, and a damaged one is told.
TEST(WaitingMagnets, RecordsComeBackAsKeptAndNothingElseIsTakenForOne) {
  namespace fs = std::filesystem;
  namespace torrents = torrents_test::torrents;
  using Waiting = torrents::Waiting;
  const fs::path folder = *torrents::waiting_dir();
  fs::remove_all(folder);
  const std::string a(40, 'a');
  const std::string b = "mfrggzdfmztwq2lknnwg23tpobyxe43u";  // a base32 hash
  const Waiting kept[] = {
      {a, "magnet:?xt=urn:btih:" + a + "&dn=a&x.pe=127.0.0.1:24480", "remote control", "video",
       "Later", true},
      {b, "magnet:?xt=urn:btih:" + b, "command line", std::nullopt, std::nullopt, false},
  };
  for (const auto& waiting : kept)
    ASSERT_TRUE(torrents::keep_waiting(waiting));
  EXPECT_EQ((mode_of(folder / (a + ".json")) & 0777), 0600u);

  plant(folder / (std::string(40, 'c') + ".json"), "{\"magnet\": 5}");
  plant(folder / "notes.txt", "x");
  fs::create_directory(folder / (std::string(40, 'd') + ".json"));
  ASSERT_EQ(::mkfifo((folder / (std::string(40, 'e') + ".json")).c_str(), 0600), 0);
  EXPECT_FALSE(torrents::keep_waiting({"../x", "magnet:?xt=urn:btih:x", "", {}, {}, false}));
  (void)kiln_os::take_refusals();

  EXPECT_EQ(torrents::kept_waiting(), std::vector<Waiting>(std::begin(kept), std::end(kept)));
  const auto told = kiln_os::take_refusals();
  const auto named = [&](char c) {
    return std::ranges::any_of(told, [&](const std::string& sentence) {
      return sentence.find(std::string(40, c) + ".json") != std::string::npos;
    });
  };
  EXPECT_TRUE(named('c') && named('d') && named('e')) << ::testing::PrintToString(told);

  // Written again, a record replaces the one it had; dropped, it is gone.
  Waiting again = kept[0];
  again.later = false;
  ASSERT_TRUE(torrents::keep_waiting(again));
  torrents::drop_waiting(b);
  torrents::drop_waiting(std::string(40, 'f'));
  EXPECT_EQ(torrents::kept_waiting(), std::vector<Waiting>{again});
  fs::remove_all(folder);
}

}  // namespace
