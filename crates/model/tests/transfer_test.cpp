// Reading address lists and writing exports.
#include "skerrydownloadmanager/transfer/transfer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include <gtest/gtest.h>

#include "jvr_test/temp_dir.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"

namespace {

namespace transfer = skerrydownloadmanager::transfer;
namespace model = skerrydownloadmanager::model;
using transfer::Imported;
using transfer::ListRead;

// Reduces imported rows to their addresses in the order found, for checks where the headers do not
// matter.
std::vector<std::string> urls(std::string_view text) {
  std::vector<std::string> out;
  for (const auto& row : transfer::import(text))
    out.push_back(row.url);
  return out;
}

// One complete entry is enough to switch off the scan for loose addresses, so loose.example is
// missing from the result. Header names match in any case, with or without a space after the
// colon, and the last of two cookies wins. Unknown headers and lines without a colon are skipped.
// Both line endings may occur in one text.
TEST(Import, Ef2EntriesWinOverLooseAddresses) {
  const std::string text =
      "\xEF\xBB\xBFsee https://loose.example/a.zip\r\n"
      "<\r\n"
      "  https://files.example/one.zip  \r\n"
      "Referer:https://page.example/\r\n"
      "user-agent: Agent/1.0\r\n"
      "COOKIE: a=1\r\n"
      "cookie: a=2\r\n"
      "X-Other: ignored\r\n"
      "no colon here\r\n"
      ">\r\n"
      "<\n"
      "gopher://old.example/x\n"
      ">\n"
      "<\n"
      "https://files.example/one.zip\n"
      ">\n"
      "<\n"
      "https://never.closed/x\n";
  const auto rows = transfer::import(text);
  ASSERT_EQ(rows.size(), 2u) << "unsupported scheme and unclosed entry dropped, no dedup";
  EXPECT_EQ(rows[0].url, "https://files.example/one.zip");
  EXPECT_EQ(rows[0].referer, "https://page.example/");
  EXPECT_EQ(rows[0].user_agent, "Agent/1.0");
  EXPECT_EQ(rows[0].cookie, "a=2");
  // Comparing the whole row shows that the referer, agent and cookie of the first entry do not
  // carry over into a later one.
  EXPECT_EQ(rows[1], (Imported{"https://files.example/one.zip"}));
}

TEST(Import, LinkScan) {
  // Written in lower case here and in upper case in one of the texts, so the two magnets match
  // only if the comparison ignores case.
  const std::string hash = "c9e15763f722f23e98a29decdfae341b98d53056";
  struct Case {
    const char* name;
    std::string text;
    // The addresses expected in order. Repeats are dropped and the first spelling stays: two
    // addresses that differ only after the # count as one, as do two magnets with the same hash. A
    // closing parenthesis stays when its opening one is inside the address, as in "A_(b)", and is
    // cut off otherwise.
    std::vector<std::string> urls;
  } const cases[] = {
      {"same address twice", "http://a.example/x and http://a.example/x", {"http://a.example/x"}},
      {"fragments differ",
       "http://a.example/x#one http://a.example/x#two",
       {"http://a.example/x#one"}},
      {"magnets by hash in any case",
       "magnet:?xt=urn:btih:" + hash +
           "&dn=a MAGNET:?xt=urn:btih:C9E15763F722F23E98A29DECDFAE341B98D53056",
       {"magnet:?xt=urn:btih:" + hash + "&dn=a"}},
      {"in parentheses", "(see https://a.example/f.zip)", {"https://a.example/f.zip"}},
      {"balanced parentheses inside",
       "https://en.example/wiki/A_(b) is it",
       {"https://en.example/wiki/A_(b)"}},
      {"end of a sentence", "Get it at https://a.example/f.zip.", {"https://a.example/f.zip"}},
      {"emphasis", "*https://a.example/f.zip*", {"https://a.example/f.zip"}},
      {"entity from a page",
       "<a href=\"https://a.example/g?x=1&amp;y=2\">",
       {"https://a.example/g?x=1&y=2"}},
      {"letters before the scheme", "xhttp://a.example/f", {"http://a.example/f"}},
      {"ftp and unknown schemes", "ftp://f.example/a gopher://g.example/b", {"ftp://f.example/a"}},
      {"no host", "see http:// here", {}},
      {"a magnet without a hash", "magnet:?dn=nothing", {}},
      {"stops at quotes and wide punctuation",
       "'https://a.example/q'\u3001https://b.example/r\u3002",
       {"https://a.example/q", "https://b.example/r"}},
      {"normalised", "HTTPS://A.EXAMPLE:443/x", {"https://a.example/x"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(urls(c.text), c.urls);
  }
}

TEST(Import, MagnetHashes) {
  // The hash is found behind other parameters and returned in lower case. Its length is not
  // checked here: three letters pass. An empty hash or another scheme gives nothing.
  EXPECT_EQ(transfer::magnet_hash("MAGNET:?dn=x&xt=urn:btih:ABC"), "abc");
  EXPECT_EQ(transfer::magnet_hash("magnet:?xt=urn:btih:"), std::nullopt);
  EXPECT_EQ(transfer::magnet_hash("http://x/?xt=urn:btih:abc"), std::nullopt);
}

// A sparse file of the size: nothing is written to the disk.
void sparse(const std::filesystem::path& path, off_t size) {
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
  // A fatal assertion returns from this helper alone. The calling test goes on and then fails at
  // its own checks.
  ASSERT_GE(fd, 0);
  // Growing an empty file this way leaves a hole that reads as zero bytes.
  ASSERT_EQ(::ftruncate(fd, size), 0);
  ::close(fd);
}

TEST(ReadList, TheSixtyFourMebibyteCap) {
  skerrydownloadmanager::i18n::set_lang("en");
  jvr_test::TempDir dir;
  const auto exact = dir / "exact.txt";
  // The limit itself is still allowed. The zeros hold no address, so the read succeeds with an
  // empty list, and the message says that none were found and reports no read error.
  sparse(exact, static_cast<off_t>(transfer::kListLimit));
  const auto fits = transfer::read_list(exact);
  ASSERT_TRUE(std::holds_alternative<std::vector<Imported>>(fits.value));
  EXPECT_EQ(transfer::read_message(exact, fits),
            "No web addresses were found in " + exact.string() + ".");

  const auto big = dir / "big.txt";
  // One byte over the limit is refused, and the answer carries the real size. With two decimals
  // both numbers in the sentence round to 64.00 MB.
  sparse(big, static_cast<off_t>(transfer::kListLimit + 1));
  const auto refused = transfer::read_list(big);
  EXPECT_EQ(refused.value, (decltype(refused.value){ListRead::TooLarge{transfer::kListLimit + 1}}));
  EXPECT_EQ(transfer::read_message(big, refused),
            big.string() +
                " is too large to be a list of addresses (64.00 MB). Import reads text files, web "
                "pages and .ef2 exports of up to 64.00 MB.");

  // The system's own error text is passed on as the reason.
  const auto missing = transfer::read_list(dir / "missing.txt");
  EXPECT_EQ(missing.value,
            (decltype(missing.value){ListRead::Failed{"No such file or directory"}}));
  EXPECT_EQ(transfer::read_message(dir / "missing.txt", missing),
            "The file could not be read: No such file or directory");

  const auto page = dir / "page.html";
  // Neither 0xFF nor 0xFE can occur in UTF-8. The one inside the address is replaced by U+FFFD,
  // whose bytes EF BF BD are then percent-encoded. The tag's opening bracket ends the address.
  jvr_test::write_file(page, "<p>\xFF https://a.example/\xFE</p>");
  const auto rows = transfer::read_list(page);
  EXPECT_EQ(rows.value,
            (decltype(rows.value){std::vector<Imported>{{"https://a.example/%EF%BF%BD"}}}));
}

// Picked in place of a list, a FIFO, a device or a folder is refused at once, and the sentence
// says what it is.
TEST(ReadList, WhatIsNoFileIsRefusedAsWhatItIs) {
  skerrydownloadmanager::i18n::set_lang("en");
  jvr_test::TempDir dir;
  // No one writes to this FIFO, so a plain blocking open for reading would wait forever and hang
  // the test.
  ASSERT_EQ(::mkfifo((dir / "fifo.txt").c_str(), 0600), 0);
  // The link is followed to its target and the answer names the device. Its data never ends, so
  // reading to the end of the file would not return.
  std::filesystem::create_symlink("/dev/zero", dir / "zeros.txt");
  std::filesystem::create_directory(dir / "folder.txt");
  for (const auto& [name, says] : {std::pair{"fifo.txt", "a FIFO, not a file"},
                                   {"zeros.txt", "a device, not a file"},
                                   {"folder.txt", "a folder, not a file"}}) {
    SCOPED_TRACE(name);
    const auto read = transfer::read_list(dir / name);
    EXPECT_EQ(read.value, (decltype(read.value){ListRead::Failed{says}}));
    EXPECT_EQ(transfer::read_message(dir / name, read),
              std::string("The file could not be read: ") + says);
  }
}

TEST(ReadList, FilesReadOnWorkerThreads) {
  jvr_test::TempDir dir;
  jvr_test::write_file(dir / "a.txt", "https://a.example/1");
  transfer::Importing importing;
  // The second file does not exist. It must be answered too, or the pending state would never
  // clear.
  importing.start(dir / "a.txt");
  importing.start(dir / "none.txt");
  // Up to 6000 rounds of 10 ms, about a minute, so a stuck worker ends in a failed assertion and
  // not in an endless loop. Finished reads are collected by the call inside the loop; the second
  // look at pending saves a last sleep.
  for (int i = 0; i < 6000 && importing.pending(); ++i) {
    importing.finished();
    if (importing.pending()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_FALSE(importing.pending());
  // Just the number is checked, because two threads may finish in either order.
  ASSERT_EQ(importing.answered.size(), 2u);
}

// Taking the value of an address that does not parse throws, so a mistyped one in a test shows at
// once.
model::Item row(std::uint64_t id, std::string_view address) {
  return model::Item::make(id, jvr_engine::url::Url::parse(address).value(), "/d/f", {});
}

TEST(Export, PlainTextAndEf2ReadBackToTheSameRows) {
  std::vector<model::Item> items{row(1, "https://a.example/one.zip"),
                                 row(2, "ftp://b.example/two.iso"),
                                 row(3, "https://c.example/three?x=1&y=2")};
  items[0].request.edit().referer = "https://page.example/";
  items[0].request.edit().cookies = "sid=secret";
  items[0].request.edit().user_agent = "Agent/2";
  // Cookies that are set but empty must not produce a cookie line; the expected text for this
  // entry has none.
  items[1].request.edit().cookies = "";

  const std::string plain = transfer::export_text(items, {transfer::Format::PlainText, false});
  EXPECT_EQ(plain,
            "https://a.example/one.zip\r\nftp://b.example/two.iso\r\n"
            "https://c.example/three?x=1&y=2\r\n");
  // The plain text is read by the link scan, which finds the same addresses in the same order.
  EXPECT_EQ(urls(plain),
            (std::vector<std::string>{"https://a.example/one.zip", "ftp://b.example/two.iso",
                                      "https://c.example/three?x=1&y=2"}));

  const std::string without = transfer::export_text(items, {transfer::Format::Ef2, false});
  // The text "secret" occurs in the cookie alone, so its absence shows that the cookie was left
  // out.
  EXPECT_EQ(without.find("secret"), std::string::npos) << "cookies only when the user asks";
  const std::string with = transfer::export_text(items, {transfer::Format::Ef2, true});
  EXPECT_EQ(with,
            "<\r\nhttps://a.example/one.zip\r\nreferer: https://page.example/\r\n"
            "cookie: sid=secret\r\nUser-Agent: Agent/2\r\n>\r\n"
            "<\r\nftp://b.example/two.iso\r\n>\r\n"
            "<\r\nhttps://c.example/three?x=1&y=2\r\n>\r\n");
  // Reading the export back restores all four members of the first row. The header names are
  // written in mixed case, which the reader accepts.
  const auto rows = transfer::import(with);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (Imported{"https://a.example/one.zip", "https://page.example/", "sid=secret",
                               "Agent/2"}));
  EXPECT_EQ(rows[1], (Imported{"ftp://b.example/two.iso"}));
  EXPECT_EQ(rows[2], (Imported{"https://c.example/three?x=1&y=2"}));
}

TEST(Export, AFailedExportKeepsTheOlderFile) {
  skerrydownloadmanager::i18n::set_lang("en");
  jvr_test::TempDir dir;
  const std::vector<model::Item> items{row(1, "https://a.example/one.zip")};
  const auto path = dir / "list.ef2";
  // An empty answer means success; a failure returns the sentence to show. The default options
  // write the .ef2 form.
  ASSERT_EQ(transfer::export_to(path, items, {}), std::nullopt);
  EXPECT_EQ(jvr_test::read_file(path), "<\r\nhttps://a.example/one.zip\r\n>\r\n");

  // The final rename fails: the export fails and the older file at the path stays whole.
  struct NoRename : kiln_atomic::AtomicFs {
    jvr_platform::IoResult<void> rename(const std::filesystem::path&,
                                        const std::filesystem::path&) override {
      // EIO is the source of the "Input/output error" text expected below.
      return std::unexpected(jvr_platform::IoError::from_errno(EIO));
    }
  } no_rename;
  // Different from what the export would write, so the comparison at the end can tell an untouched
  // file from a replaced one.
  jvr_test::write_file(path, "older export");
  const auto failed = transfer::export_to(no_rename, path, items, {});
  ASSERT_TRUE(failed);
  EXPECT_TRUE(failed->starts_with("The list could not be saved: ")) << *failed;
  EXPECT_NE(failed->find("Input/output error"), std::string::npos) << *failed;
  EXPECT_EQ(jvr_test::read_file(path), "older export");
  // Nothing of the failed attempt is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace
