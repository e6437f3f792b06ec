// The link grabber's model: duplicate keys, magnet names, which package a link joins, the
// package defaults, what it hands back, and which links are looked up or read.
#include "skerrydownloadmanager/grabber/grabber.hpp"

#include <gtest/gtest.h>

#include "jvr_test/temp_dir.hpp"

namespace grabber_test {

namespace fs = std::filesystem;
using namespace skerrydownloadmanager::grabber;
using skerrydownloadmanager::transfer::Imported;
using Url = jvr_engine::url::Url;

// Dereferences the parse result unchecked, so the text must be an address that parses.
Url url(const char* text) {
  return *Url::parse(text);
}

// Leaves the referer unset unless one is given, which is what makes a link count as found on no
// page.
Imported row(std::string address, std::optional<std::string> referer = std::nullopt) {
  Imported r;
  r.url = std::move(address);
  r.referer = std::move(referer);
  return r;
}

// The grouping test passes its own base, because it compares a package's folder with one built
// under that base.
Grabber fresh(const fs::path& base = "/dl") {
  return Grabber(base, {}, true, false);
}

// Keeps the order of the list, so the comparisons check the order of links as well as their
// package.
std::vector<std::string> names_in(const Grabber& g, std::size_t package) {
  std::vector<std::string> out;
  for (const Link& link : g.links)
    if (link.package == package) out.push_back(link.name);
  return out;
}

TEST(GrabberKeys, AddressKeysMagnetNamesAndOrigins) {
  const std::string hash = "0123456789abcdef0123456789abcdef01234567";
  // The key keeps the hash and drops the name and tracker, so two magnet links to the same content
  // count as duplicates.
  EXPECT_EQ(address_key(url(("magnet:?xt=urn:btih:" + hash + "&dn=a&tr=udp://t/").c_str())).str(),
            "magnet:?xt=urn:btih:" + hash);
  // The fragment is not part of the key either.
  EXPECT_EQ(address_key(url("https://h.example/a.bin#x")).str(), "https://h.example/a.bin");

  struct NameCase {
    std::string address;
    std::string name;
  };
  // The first dn decides. It is decoded, so %20 becomes a space, and when it is blank the hash is
  // used even though a second dn follows. Without a hash the whole address serves as the name.
  const NameCase names[] = {
      {"magnet:?xt=urn:btih:" + hash + "&dn=My%20Film", "My Film"},
      {"magnet:?dn=%20&xt=urn:btih:" + hash + "&dn=second", hash},
      {"magnet:?xt=urn:btih:" + hash, hash},
      {"magnet:?dn=&x=1", "magnet:?dn=&x=1"},
  };
  for (const NameCase& c : names) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(magnet_name(url(c.address.c_str())), c.name);
  }

  struct OriginCase {
    const char* address;
    const char* name;
    std::optional<std::string> referer;
    std::string key;
    std::string package;
  };
  // A volume of a split archive is keyed by host and lower-cased stem, ahead of its page, while
  // the package name keeps the capital H. Other files are keyed by their page, with the host in
  // lower case and the closing slash, query and fragment dropped. A referer that doesn't parse
  // gives the same result as none.
  const OriginCase origins[] = {
      {"http://Files.Example/x/Holiday.part2.rar", "Holiday.part2.rar", "https://p.example/a",
       "v\nfiles.example\nholiday", "Holiday"},
      {"http://h.example/doc.pdf", "doc.pdf", "https://Page.Example/dir/list.html/?q=1#f",
       "p\npage.example/dir/list.html", "page.example/dir/list.html"},
      {"http://h.example/doc.pdf", "doc.pdf", "not an address", "various", "Various files"},
      {"http://h.example/doc.pdf", "doc.pdf", std::nullopt, "various", "Various files"},
  };
  for (const OriginCase& c : origins) {
    SCOPED_TRACE(c.address);
    const Origin origin = Origin::of(url(c.address), c.name, c.referer);
    EXPECT_EQ(origin.key(), c.key);
    EXPECT_EQ(origin.package_name(), c.package);
  }
}

TEST(Grabber, LinksGroupIntoPackagesAndPackagesSettle) {
  jvr_test::TempDir base;
  Grabber g = fresh(base.path());
  const std::string hash = "0123456789abcdef0123456789abcdef01234567";
  // Nine rows give six links. The second Holiday.part3.rar differs from the first by a fragment
  // alone, the second magnet link has the same hash, and the last row is not an address.
  g.add({row("http://files.example/holiday.part1.rar", "https://one.example/p"),
         row("http://files.example/holiday.part2.rar", "https://two.example/q"),
         row("http://files.example/Holiday.part3.rar#again", "https://one.example/p"),
         row("http://files.example/Holiday.part3.rar", "https://one.example/p"),
         row("http://files.example/notes.pdf", "https://one.example/p"),
         row("magnet:?xt=urn:btih:" + hash + "&dn=film"),
         row("magnet:?xt=urn:btih:" + hash + "&dn=other&tr=udp://t/"),
         row("http://h.example/old.bin"), row("not an address")},
        {"http://h.example/old.bin"}, "Links from the browser");
  // These two stop the test on failure, because the checks below index into both lists.
  ASSERT_EQ(g.links.size(), 6u);
  ASSERT_EQ(g.packages.size(), 4u);
  EXPECT_EQ(g.packages[0].name, "holiday");
  // The parts share a package although they came from two pages and one is written with a capital.
  // The name is spelled as in the first part added.
  EXPECT_EQ(names_in(g, 0), (std::vector<std::string>{"holiday.part1.rar", "holiday.part2.rar",
                                                      "Holiday.part3.rar"}));
  EXPECT_TRUE(g.packages[0].extract);
  EXPECT_EQ(g.packages[1].name, "one.example/p");
  EXPECT_EQ(names_in(g, 1), std::vector<std::string>{"notes.pdf"});
  EXPECT_FALSE(g.packages[1].extract);
  // The magnet link is one link, named after its dn, filed under Torrents, never looked up.
  EXPECT_EQ(g.packages[2].name, "Various files");
  // Index 4 follows the three archive parts and notes.pdf, as the duplicates took no place.
  const Link& magnet = g.links[4];
  EXPECT_TRUE(magnet.magnet);
  EXPECT_EQ(magnet.name, "film");
  EXPECT_EQ(magnet.category, skerrydownloadmanager::model::Category::Tag::Torrents);
  // A link already in the list lands unticked in its own package.
  EXPECT_EQ(g.packages[3].name, "Already in the list");
  EXPECT_TRUE(g.links[5].listed);
  EXPECT_FALSE(g.links[5].picked);
  EXPECT_EQ(g.links[5].package, 3u);
  // A package of one category saves into that category's folder; a mixed one has none.
  EXPECT_EQ(g.packages[0].folder,
            skerrydownloadmanager::model::category_folder(
                skerrydownloadmanager::model::Category::Tag::Compressed, base.path(), {})
                .string());

  // A package name the rows carry wins over their pages; its first password is its password.
  Imported named = row("http://a.example/clip.mp4", "https://one.example/p");
  // The blanks around the name are trimmed, so this row and the next, with plain Trip, meet in one
  // package.
  named.package = "  Trip ";
  named.password = "first";
  Imported song = row("http://b.example/song.mp3");
  song.package = "Trip";
  song.password = "second";
  g.add({named, song}, {}, "Dropped links");
  EXPECT_EQ(g.packages.back().name, "Trip");
  EXPECT_EQ(g.packages.back().password, "first");
  // A video and a song are of different categories, so the package gets no folder of its own.
  EXPECT_EQ(g.packages.back().folder, "");
  // An empty batch from a source already named must not list that source twice.
  g.add({}, {}, "Links from the browser");
  EXPECT_EQ(g.source, "Links from the browser, Dropped links");

  // An edited package keeps what the user set.
  g.packages[0].folder = "/mine";
  g.packages[0].folder_edited = true;
  g.packages[0].extract = false;
  g.packages[0].extract_edited = true;
  // Index 99 lies beyond the five packages and has to be passed over. Package 0 is settled again,
  // but both its flags are set.
  g.settle({0, 99});
  EXPECT_EQ(g.packages[0].folder, "/mine");
  EXPECT_FALSE(g.packages[0].extract);
}

TEST(Grabber, PickedHandsBackTickedLinksOfEachPackageWithoutHiddenPages) {
  Grabber g = fresh();
  // Three links share the page p.example and one comes from q.example, so there are two packages.
  g.add({row("http://h.example/a.zip", "https://p.example/"),
         row("http://h.example/b.zip", "https://p.example/"),
         row("http://h.example/index.html", "https://p.example/"),
         row("http://h.example/x.bin", "https://q.example/")},
        {}, "");
  // With b.zip and x.bin unticked and index.html hidden, a.zip is the one link left. The q.example
  // package has no ticked link and is not handed back at all.
  g.links[1].picked = false;
  g.links[3].picked = false;
  g.packages[0].password = "pw";
  g.packages[0].delete_archives = true;
  // The blanks show that the folder is trimmed on the way out.
  g.packages[0].folder = "  /into  ";
  auto picked = g.picked();
  ASSERT_EQ(picked.size(), 1u);
  EXPECT_EQ(picked[0].name, "p.example");
  EXPECT_EQ(picked[0].folder, fs::path("/into"));
  EXPECT_EQ(picked[0].password, "pw");
  EXPECT_TRUE(picked[0].extract);
  EXPECT_TRUE(picked[0].delete_archives);
  ASSERT_EQ(picked[0].links.size(), 1u);
  EXPECT_EQ(picked[0].links[0].name, "a.zip");
  // index.html was still ticked while hidden, so showing pages raises the count from one to two.
  g.hide_pages = false;
  EXPECT_EQ(g.picked()[0].links.size(), 2u);

  struct PageCase {
    const char* name;
    bool page;
  };
  // The last extension decides, in any letter case. A bare php has no extension, and e.php.zip
  // ends in zip.
  const PageCase pages[] = {{"a.HTM", true},  {"b.aspx", true}, {"c.cgi", true},
                            {"d.zip", false}, {"php", false},   {"e.php.zip", false}};
  for (const PageCase& c : pages) {
    // The address is the same in all cases, so the name alone makes the difference.
    Link link{.row = {}, .url = url("http://h.example/")};
    link.name = c.name;
    EXPECT_EQ(link.is_page(), c.page) << c.name;
  }
}

TEST(Grabber, ChecksStayWithinTheirBoundsAndSkipWhatIsNotLookedUp) {
  Grabber g = fresh();
  std::vector<Imported> rows;
  for (int i = 0; i < 10; ++i)
    rows.push_back(row("http://one.example/" + std::to_string(i) + ".bin"));
  for (int i = 0; i < 10; ++i)
    rows.push_back(row("http://two.example/" + std::to_string(i) + ".bin"));
  for (int i = 0; i < 10; ++i)
    rows.push_back(row("http://three.example/" + std::to_string(i) + ".bin"));
  Imported cnl = row("http://four.example/c.bin");
  cnl.click_n_load = true;
  rows.push_back(cnl);
  rows.push_back(row("magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567"));
  // Inside the user's network yet found on an outside page: left alone.
  rows.push_back(row("http://192.168.1.1/admin", "http://outside.test/"));
  g.add(rows, {}, "");
  // Counting into a sorted map makes the comparison independent of the order the checks come in.
  const auto hosts = [](const std::vector<Due>& due) {
    std::map<std::string, int> count;
    for (const Due& d : due)
      ++count[d.url.host()];
    return count;
  };
  // At most eight checks run at once and four for one host. The first two hosts fill all eight
  // places, so three.example has to wait.
  auto first = g.to_check();
  EXPECT_EQ(first.size(), 8u);
  EXPECT_EQ(hosts(first), (std::map<std::string, int>{{"one.example", 4}, {"two.example", 4}}));
  // None of the eight has been answered, so asking again gives nothing.
  EXPECT_TRUE(g.to_check().empty());
  // Two answers free two places, both on the hosts with room.
  for (const std::size_t i : {first[0].index, first[5].index}) {
    // The test plays the worker here: it writes the answer into the shared slot while holding that
    // slot's lock.
    std::lock_guard guard(g.links[i].check->lock);
    g.links[i].check->value = LinkState{LinkState::Offline{404}};
  }
  // Answers reach the links in this call. An offline one also unticks its link.
  g.take_answers();
  EXPECT_FALSE(g.links[first[0].index].picked);
  auto second = g.to_check();
  // Six checks are still running, three for each host. The two free places go to the next links of
  // the same hosts, which come before three.example in the list.
  EXPECT_EQ(hosts(second), (std::map<std::string, int>{{"one.example", 1}, {"two.example", 1}}));
  // The last three rows are the Click'n'Load link, the magnet link and the address inside the
  // network, and none of them may be looked up.
  for (const std::size_t i : {g.links.size() - 3, g.links.size() - 2, g.links.size() - 1})
    EXPECT_TRUE(g.links[i].state.is<LinkState::NotLookedUp>()) << g.links[i].name;

  // An answer names the link anew; a page without a referer is read, at most two at once.
  Grabber pages = fresh();
  std::vector<Imported> page_rows;
  for (int i = 0; i < 5; ++i)
    page_rows.push_back(row("http://p.example/" + std::to_string(i)));
  page_rows.push_back(row("http://p.example/found", "http://p.example/0"));
  pages.add(page_rows, {}, "");
  // All six links share one host, so four are checked and the links at 4 and 5 get no answer.
  for (auto& due : pages.to_check()) {
    std::lock_guard guard(pages.links[due.index].check->lock);
    pages.links[due.index].check->value = Answer{7, "list.html", true};
  }
  pages.take_answers();
  // The name and size from the answer replace what the address alone gave.
  EXPECT_EQ(pages.links[0].name, "list.html");
  EXPECT_EQ(pages.links[0].size, 7u);
  auto reads = pages.to_read();
  ASSERT_EQ(reads.size(), 2u);
  // Both reading places are taken until pages_read() collects their results.
  EXPECT_TRUE(pages.to_read().empty());
  {
    std::lock_guard guard(pages.links[reads[0].index].read->lock);
    pages.links[reads[0].index].read->value = std::vector<Imported>{row("http://p.example/f.zip")};
  }
  {
    std::lock_guard guard(pages.links[reads[1].index].read->lock);
    // The second page is read without trouble but holds no links.
    pages.links[reads[1].index].read->value = std::vector<Imported>{};
  }
  auto found = pages.pages_read();
  ASSERT_EQ(found.size(), 1u);
  // A page that gave links is unticked, since its links stand in for it. The page that gave none
  // stays ticked.
  EXPECT_FALSE(pages.links[reads[0].index].picked);
  EXPECT_TRUE(pages.links[reads[1].index].picked);
  // Both places are free again; no page is read twice, and the found link has a referer.
  auto more = pages.to_read();
  ASSERT_EQ(more.size(), 2u);
  // Pages 0 and 1 have been read already. Page 4 is not offered, as its check was never answered.
  EXPECT_EQ(more[0].index, 2u);
  EXPECT_EQ(more[1].index, 3u);
}

}  // namespace grabber_test
