// The options window's rules that need no window: tab rows, page order, folder texts, the
// number boxes read on OK, and the site and address lists of its small windows.
#include "skerrydownloadmanager/options/options.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "jvr_test/answer_in_child.hpp"
#include "jvr_test/temp_dir.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"

namespace {

namespace options = skerrydownloadmanager::options;
using skerrydownloadmanager::settings::Settings;

constexpr options::TabRow kRow{{{"General", 0, 8, 82, 26},
                                {"File types", 1, 82, 166, 101},
                                {"Save to", 2, 166, 241, 185},
                                {"Downloads", 3, 241, 330, 260},
                                {"Connection", 4, 330, 419, 349},
                                {"Remote", 11, 380, 419, 390}}};

TEST(OptionsTabs, RowsSpanTheirEndsAndShareWhatIsLeft) {
  struct Case {
    const char* what;
    std::vector<float> widths;
  };
  const Case cases[] = {
      {"labels that fit share the spare width", {40, 50, 40, 55, 60, 40}},
      {"labels too wide for the row are capped", {120, 130, 110, 140, 100, 90}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const options::TabRow row = options::tab_row_for(kRow, c.widths);
    EXPECT_EQ(row.front().left, 8);
    EXPECT_EQ(row.back().right, 419);
    for (std::size_t i = 0; i + 1 < row.size(); ++i) {
      EXPECT_EQ(row[i].right, row[i + 1].left) << i;
      EXPECT_GT(row[i].right, row[i].left) << i;
    }
  }
  // Spare room goes to every tab alike: 24 + 16 wide labels leave (411 - 240) / 6 = 28 each.
  const std::vector<float> even(6, 24);
  const options::TabRow row = options::tab_row_for(kRow, even);
  EXPECT_EQ(row[0].right, 8 + 40 + 28);
  EXPECT_EQ(row[0].label_x, 8 + (68 - 24) / 2);
}

TEST(OptionsTabs, KeysWalkThePagesInKeyOrderAndWrap) {
  EXPECT_EQ(options::next_page(options::kConnection, 1), options::kRemote);
  EXPECT_EQ(options::next_page(options::kRemote, 1), options::kProxy);
  EXPECT_EQ(options::next_page(options::kArchives, 1), options::kGeneral);
  EXPECT_EQ(options::next_page(options::kGeneral, -1), options::kArchives);
  EXPECT_EQ(options::next_page(99, 1), options::kFileTypes);
}

TEST(OptionsFolders, AFolderEndsInOneSlash) {
  EXPECT_EQ(options::display_dir("/home/me/Downloads"), "/home/me/Downloads/");
  EXPECT_EQ(options::display_dir("/home/me/Downloads/"), "/home/me/Downloads/");
  EXPECT_EQ(options::display_dir("/"), "/");
  EXPECT_EQ(options::display_dir(""), "/");
}

TEST(OptionsNumbers, TextsThatAreNoNumberGiveTheirFallbacks) {
  struct Case {
    const char* connections;
    bool many;
    const char* mb;
    const char* kb;
    const char* hours;
    const char* port;
    std::uint32_t want_connections;
    std::uint32_t want_mb;
    std::uint64_t want_kb;
    std::uint32_t want_hours;
    std::uint16_t want_port;
  };
  const Case cases[] = {
      {"0", false, "0", "0", "0", "1024", 1, 1, 0, 1, 1024},
      {"200", false, "", "abc", "", "1023", 32, 200, 0, 5, 8463},
      {"200", true, "abc", "+12", "1", "65535", 128, 200, 12, 1, 65535},
      {"", false, "1", "-3", "48", "65536", 8, 1, 0, 48, 8463},
      {"+16", false, "99999999999", "18446744073709551615", "7", " 9000 ", 16, 200,
       18446744073709551615ull, 7, 9000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.connections) + " / " + c.mb + " / " + c.port);
    Settings s;
    s.many_connections = c.many;
    options::read_numbers({c.connections, c.mb, c.kb, c.hours, c.port}, 8463, s);
    EXPECT_EQ(s.max_connections, c.want_connections);
    EXPECT_EQ(s.limits_mb, c.want_mb);
    EXPECT_EQ(s.capture_min_kb, c.want_kb);
    EXPECT_EQ(s.limits_hours, c.want_hours);
    EXPECT_EQ(s.remote_port, c.want_port);
  }
}

TEST(OptionsLists, AddressLinesAreTrimmedAndEmptyOnesLeftOut) {
  EXPECT_EQ(options::address_lines("a\r\n\r\n b "), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(options::address_lines("x\nx\n"), (std::vector<std::string>{"x", "x"}));
  EXPECT_TRUE(options::address_lines(" \n\r\n").empty());
}

TEST(OptionsLists, ImportedSitesAreNewPatternsOnly) {
  struct Case {
    const char* what;
    std::string sites;
    std::string file;
    std::string want;
    std::size_t added;
  };
  const std::string long_word(254, 'a');
  const Case cases[] = {
      {"duplicates in any ASCII case", "alpha", "alpha Beta beta x/y", "alpha Beta x/y", 2},
      {"a word too long or with a comma", "", long_word + " a,b ok", "ok", 1},
      {"letters of any script", "", "пример.рф *.example:8080 [::1]",
       "пример.рф *.example:8080 [::1]", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto [joined, added] = options::import_sites(c.sites, c.file);
    EXPECT_EQ(joined, c.want);
    EXPECT_EQ(added, c.added);
  }
  std::string many;
  for (int i = 0; i < 5001; ++i)
    many += "s" + std::to_string(i) + " ";
  EXPECT_EQ(options::import_sites("", many).second, 5000u) << "only the first 5,000 words";
  EXPECT_EQ(options::export_sites(" a  b "), "a\nb\n");
}

// The file picked for the Download panels' Export or Import may be anything: a FIFO nobody
// reads or writes (a plain open waits for ever on it), a device without end, a folder. Each is
// refused at once in the window's sentence, which says what it is; a real file is written and
// read back.
TEST(OptionsLists, APickedSitesFileThatIsNoFileIsRefusedWithWhatItIs) {
  skerrydownloadmanager::i18n::set_lang("en");
  jvr_test::TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo.txt").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", dir / "zeros.txt");
  std::filesystem::create_directory(dir / "folder.txt");
  const std::string saved = "The list could not be saved: ", read = "The file could not be read: ";
  const struct {
    const char* name;
    std::string exported, imported;
    const char* sites;  // the list after the import
  } cases[] = {
      {"fifo.txt", saved + "a FIFO, not a file", read + "a FIFO, not a file", "b.example"},
      {"zeros.txt", saved + "a device, not a file", read + "a device, not a file", "b.example"},
      {"folder.txt", saved + "a folder, not a file", read + "a folder, not a file", "b.example"},
      {"gone/sites.txt", saved + "No such file or directory", read + "No such file or directory",
       "b.example"},
      {"sites.txt", "2 sites saved to the file.", "1 site added from the file.",
       "b.example a.example"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto answer = jvr_test::answer_in_child([&] {
      std::string sites = "b.example";
      const std::string exported = options::export_sites_to(dir / c.name, "a.example b.example");
      const std::string imported = options::import_sites_from(dir / c.name, sites);
      return exported + "|" + imported + "|" + sites;
    });
    if (!answer) {
      ADD_FAILURE() << "the file was not written and read within the limit";
      continue;
    }
    EXPECT_EQ(*answer, c.exported + "|" + c.imported + "|" + c.sites);
  }
}

TEST(OptionsNetwork, TheSystemProxySplitsAtItsLastColon) {
  using Split = std::optional<std::pair<std::string, std::string>>;
  const std::pair<const char*, Split> cases[] = {
      {"http://10.0.0.1:3128", Split{{"10.0.0.1", "3128"}}},
      {"http://10.0.0.1:3128/", Split{{"10.0.0.1", "3128"}}},
      {"http://[::1]:8080", Split{{"[::1]", "8080"}}},
      {"http://me:secret@proxy.example:8000", Split{{"proxy.example", "8000"}}},
      {"socks5h://proxy.example:1080", Split{{"proxy.example", "1080"}}},
      {"http://proxy.example", std::nullopt},
      {"http://[::1]", std::nullopt},
      {"http://proxy.example:", std::nullopt},
  };
  for (const auto& [proxy, want] : cases)
    EXPECT_EQ(options::proxy_host_port(proxy), want) << proxy;
}

TEST(OptionsLists, PasswordsShowAStarPerCharacterAndLearnedLimitsOnlyForHostsNotSaved) {
  EXPECT_EQ(options::masked("pässwörd"), "********");
  EXPECT_EQ(options::masked(""), "");
  const std::vector<std::pair<std::string, std::uint32_t>> saved{{"A.example", 4}};
  const std::vector<std::pair<std::string, std::uint32_t>> learned{{"a.example", 2},
                                                                   {"b.example", 3}};
  EXPECT_EQ(options::learned_rows(saved, learned),
            (std::vector<std::pair<std::string, std::string>>{{"b.example", "3 (auto)"}}));
}

TEST(OptionsDns, TheEditStartsOverHttpsAndWritesBackTrimmed) {
  Settings s;
  s.dns_mode = 0;
  s.dns_provider = "nextdns";
  s.dns_nextdns_id = " AbC123 ";
  s.dns_servers = " 127.0.0.1:5353 ";
  options::DnsEdit edit = options::DnsEdit::from(s);
  EXPECT_EQ(edit.mode, 3);
  EXPECT_FALSE(edit.test);
  edit.mode = 2;
  Settings out;
  edit.write_back(out);
  EXPECT_EQ(out.dns_mode, 2);
  EXPECT_EQ(out.dns_provider, "nextdns");
  EXPECT_EQ(out.dns_nextdns_id, "abc123");
  EXPECT_EQ(out.dns_servers, "127.0.0.1:5353");
}

TEST(OptionsAccounts, ANewAccountGetsOneAboveTheLargestIdWhateverItsPlace) {
  using skerrydownloadmanager::settings::DebridAccount;
  const auto with_ids = [](std::initializer_list<std::uint64_t> ids) {
    std::vector<DebridAccount> list;
    for (const std::uint64_t id : ids)
      list.push_back(DebridAccount{.id = id});
    return list;
  };
  EXPECT_EQ(options::next_account_id(with_ids({})), 1u);
  EXPECT_EQ(options::next_account_id(with_ids({3, 7})), 8u);
  EXPECT_EQ(options::next_account_id(with_ids({7, 3})), 8u);
}

}  // namespace
