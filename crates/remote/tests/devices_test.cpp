// The paired devices in a real folder: the file's form, the token's digest, the throttled save
// of `seen`, and what a damaged file becomes.
#include "jvr_remote/devices.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "jvr_test/temp_dir.hpp"

namespace {

using jvr_remote::devices::clean_name;
using jvr_remote::devices::Devices;
using jvr_remote::devices::hash;

TEST(Devices, CleanNameDropsControlsCutsAtFortyCharactersAndTrims) {
  const std::string fifty(50, 'a');
  struct Case {
    std::string in;
    std::string out;
  };
  // Blanks alone trim down to nothing and become "?". The accented case keeps 40 characters in 41
  // bytes. In the last one the literal is split because a `b` straight after \x85 would be read as
  // another hex digit; its final no-break space is not trimmed.
  const Case cases[] = {
      {fifty, std::string(40, 'a')},
      {"  \t \x01\x7f ", "?"},
      {"", "?"},
      {"my\nphone", "myphone"},
      // Leading blanks count toward the forty before they are trimmed.
      {std::string(10, ' ') + std::string(40, 'b'), std::string(30, 'b')},
      // Forty characters, not bytes; C1 controls (U+0080 to U+009F) go too.
      {"\xc3\xa9" + std::string(45, 'x'), "\xc3\xa9" + std::string(39, 'x')},
      {"a\xc2\x85"
       "b\xc2\xa0",
       "ab\xc2\xa0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(clean_name(c.in), c.out);
  }
}

TEST(Devices, HashIsTheLowerCaseSha256OfTheText) {
  // This is the well-known SHA-256 test value for "abc", so the check does not rest on the code
  // under test.
  EXPECT_EQ(hash("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Devices, APairingIsSavedPrivatelyWithTheTokensDigestOnly) {
  jvr_test::TempDir tmp;
  // Neither the folder nor the file exists yet: loading then gives an empty list, and the first
  // pairing has to create both.
  const auto path = tmp / "remote" / "devices.json";
  auto devices = Devices::load(path, 1000);
  EXPECT_TRUE(devices.list().empty());
  const auto added = devices.add("  probe\n", 1000);

  // The token is 64 hex digits, which is 32 bytes. It is handed out here once; the file gets just
  // its digest, so a lost token can't be read back.
  EXPECT_EQ(added.token.size(), 64u);
  EXPECT_EQ(added.token.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(added.device.id.size(), 8u);
  EXPECT_EQ(added.device.name, "probe");
  EXPECT_EQ(added.device.hash, hash(added.token));
  const std::string text = jvr_test::read_file(path);
  // The whole text is compared, which fixes the order of the keys, the indent of two blanks and
  // the missing line feed at the end.
  EXPECT_EQ(text, "[\n  {\n    \"id\": \"" + added.device.id +
                      "\",\n    \"name\": \"probe\",\n    \"added\": 1000,\n    \"seen\": 1000,\n"
                      "    \"hash\": \"" +
                      added.device.hash + "\"\n  }\n]");
  EXPECT_EQ(text.find(added.token), std::string::npos);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // Only the owner may read or write the file.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  const auto again = Devices::load(path, 2000);
  EXPECT_EQ(again.list(), devices.list());
}

TEST(Devices, TheTokenFindsItsDeviceAndSeenIsSavedOnly601SecondsAfterTheLastSave) {
  jvr_test::TempDir tmp;
  const auto path = tmp / "devices.json";
  auto devices = Devices::load(path, 0);
  devices.add("one", 1000);
  const auto two = devices.add("two", 1000);
  devices.add("three", 1000);

  // Changes one digit to another valid one, so the wrong token has the right length and form and
  // differs in its value alone.
  std::string near = two.token;
  near[0] = near[0] == '0' ? '1' : '0';
  EXPECT_EQ(devices.authenticate(near, 1100), std::nullopt);
  EXPECT_EQ(devices.authenticate("", 1100), std::nullopt);
  // The last save was at 1000. At 1600 exactly 600 seconds have passed, so `seen` moves in memory
  // while the file keeps 1000; at 1601 it is written.
  const auto found = devices.authenticate(two.token, 1600);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->id, two.device.id);
  EXPECT_EQ(found->seen, 1600);
  EXPECT_EQ(Devices::load(path, 0).list()[1].seen, 1000) << "600 seconds: not saved yet";
  ASSERT_TRUE(devices.authenticate(two.token, 1601));
  EXPECT_EQ(Devices::load(path, 0).list()[1].seen, 1601);
  EXPECT_EQ(devices.last_save(), 1601);

  // A removal is written at once, although only 99 seconds have passed since the save at 1601.
  // Otherwise the device would be back after a restart.
  devices.remove(two.device.id, 1700);
  EXPECT_EQ(devices.authenticate(two.token, 1700), std::nullopt);
  EXPECT_EQ(Devices::load(path, 0).list().size(), 2u);
}

TEST(Devices, ADamagedFileIsSetAsideAndTheNextPairingStartsAnew) {
  jvr_test::TempDir tmp;
  const auto path = tmp / "devices.json";
  const auto aside = tmp / "devices.json.bad";
  // The second entry has no `seen`. One bad entry condemns the whole file, so the good first one
  // is not loaded either.
  const std::string lacks_seen = R"([{"id":"00000001","name":"a","added":1,"seen":1,"hash":"x"},)"
                                 R"({"id":"00000002","name":"b","added":1,"hash":"y"}])";
  for (const std::string& damaged : {lacks_seen, std::string("not json"), std::string("{}")}) {
    SCOPED_TRACE(damaged);
    jvr_test::write_file(path, damaged);
    // Loading moves the damaged file to the ".bad" name, and each round replaces what the round
    // before left there.
    auto devices = Devices::load(path, 5);
    EXPECT_TRUE(devices.list().empty());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(jvr_test::read_file(aside), damaged) << "kept for the user";
  }
  // What is no file at all never holds the start: a FIFO without a writer, a folder.
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  // Opening a FIFO for reading normally blocks until a writer comes, so a plain open would hang
  // here. It is set aside like a damaged file.
  EXPECT_TRUE(Devices::load(path, 5).list().empty());
  EXPECT_EQ(std::filesystem::status(aside).type(), std::filesystem::file_type::fifo);
  // Cleared first because a rename can't put a folder in the place of something that is not one.
  std::filesystem::remove(aside);
  std::filesystem::create_directory(path);
  EXPECT_TRUE(Devices::load(path, 5).list().empty());
  EXPECT_TRUE(std::filesystem::is_directory(aside));
  // The folder now lies under the ".bad" name, so the path is free and a new pairing can be saved
  // and loaded again.
  auto devices = Devices::load(path, 5);
  const auto added = devices.add("c", 6);
  EXPECT_EQ(Devices::load(path, 7).list(), std::vector{added.device});
}

TEST(Devices, RemovingAnUnknownIdLeavesTheFileUntouched) {
  jvr_test::TempDir tmp;
  const auto path = tmp / "devices.json";
  auto devices = Devices::load(path, 0);
  devices.add("a", 1);
  const std::string before = jvr_test::read_file(path);
  // With the file gone, any save would show by creating it again.
  std::filesystem::remove(path);
  devices.remove("nope", 2);
  EXPECT_FALSE(std::filesystem::exists(path));
  devices.remove(devices.list()[0].id, 3);
  // Removing the last device writes an empty list and does not delete the file.
  EXPECT_EQ(jvr_test::read_file(path), "[]");
  EXPECT_NE(before, "[]");
}

}  // namespace
