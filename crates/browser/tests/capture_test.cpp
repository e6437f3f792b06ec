/*
 * Checks, table by table, how the capture code reads the user's space-separated lists of sites and
 * file types. The functions under test take text and return text or a yes or no, so the rows share
 * no state and their order does not matter. Site rows cover matching a host against one entry and
 * the three edits of a list; type rows cover the download list and the narrower rule for the
 * clipboard. The last test holds the shipped constants to the form the other rows rely on.
 */
#include "jvr_browser/capture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace jvr_browser::capture;

// Splits at runs of white space, so doubled or outer blanks give no empty words. The text is
// copied because the stream needs a std::string of its own.
std::vector<std::string> split(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::vector<std::string> out;
  for (std::string w; in >> w;)
    out.push_back(w);
  return out;
}

// An entry may be a whole typed address: blanks, scheme, path and letter case are ignored, while a
// port counts as part of the host. "*.host" covers "host" itself and "a.b.host" but not "badhost",
// so the wildcard ends at a dot. An entry with no host left matches nothing, not even an empty
// host.
TEST(CaptureHostMatches, EntriesWithWildcardsSchemesPathsAndCase) {
  struct Case {
    const char* host;
    const char* entry;
    bool match;
  } cases[] = {
      {"a.host", "  *.Host/path  ", true},
      {"host", "*.host", true},
      {"a.b.host", "*.host", true},
      {"badhost", "*.host", false},
      {"host.other", "*.host", false},
      {"host", "host", true},
      {"sub.host", "host", false},
      {"host", "HOST", true},
      {"host", "https://Host/download?x=1", true},
      {"host", "ftp://host", true},
      {"host", "https://other/host", false},
      {"host:8080", "http://host:8080/path", true},
      {"", "", false},
      {"", "   ", false},
      {"", "/path", false},
      {"host", "\u00a0host\u3000", true},  // Unicode white space around the entry
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.host) + " vs " + c.entry);
    EXPECT_EQ(host_matches(c.host, c.entry), c.match);
  }
}

// Removing joins what stays with single spaces even when nothing matched, as "x.org y.org" shows,
// while an add that is refused or already covered hands back the text untouched, outer blanks
// included (" x "). Add lowers the case of the site and refuses wildcards, paths, inner blanks and
// bytes that are not valid UTF-8.
TEST(CaptureSiteLists, RemoveUnlistAndAdd) {
  enum class Op { Remove, Unlist, Add };
  struct Case {
    Op op;
    const char* list;
    const char* site;
    const char* expected;
  } cases[] = {
      // Wildcards stay; only plain entries matching the host go, whatever their form.
      {Op::Remove, "a.host *.host b.host", "A.Host", "*.host b.host"},
      {Op::Remove, "https://a.host/x a.host\ta.hostx", " a.host ", "a.hostx"},
      {Op::Remove, "  x.org\n\ny.org  ", "z.org", "x.org y.org"},
      {Op::Remove, "*.a.host", "a.host", "*.a.host"},
      // Unlisting compares whole entries, not hosts.
      {Op::Unlist, "Host *.host https://host", " host ", "*.host https://host"},
      {Op::Unlist, "*.host a.host", "*.HOST", "a.host"},
      {Op::Unlist, "a b", "", "a b"},
      {Op::Add, "", "Host", "host"},
      {Op::Add, "  a.org  ", " B.org ", "a.org b.org"},
      {Op::Add, "*.host", "a.host", "*.host"},
      {Op::Add, "https://a.host/path", "a.host", "https://a.host/path"},
      {Op::Add, " x ", "*.host", " x "},
      {Op::Add, "x", "a/b", "x"},
      {Op::Add, "x", "a b", "x"},
      {Op::Add, "x", "   ", "x"},
      {Op::Add, "x", "[::1]:8080", "x [::1]:8080"},
      {Op::Add, "x", "my_host-1.example", "x my_host-1.example"},
      {Op::Add, "x", "b\u00fccher.de", "x b\u00fccher.de"},
      {Op::Add, "x", "a\xff.org", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.list) + " / " + c.site);
    switch (c.op) {
      case Op::Remove:
        EXPECT_EQ(remove_site(c.list, c.site), c.expected);
        break;
      case Op::Unlist:
        EXPECT_EQ(unlist_site(c.list, c.site), c.expected);
        break;
      case Op::Add:
        EXPECT_EQ(add_site(c.list, c.site), c.expected);
        break;
    }
  }
}

// Only the part after the last "." is compared, so "archive.exe.zip" is no EXE. "R0*" needs the
// type to begin with R0: r01 and r0 pass, r1 does not. A lone "*" accepts even the empty type of
// "trailing.", yet a name without a dot has no type to compare.
TEST(CaptureTypes, TypeListedWithPrefixEntries) {
  struct Case {
    const char* list;
    const char* name;
    bool listed;
  } cases[] = {
      {"EXE R0*", "setup.part.r01", true},
      {"EXE R0*", "README", false},
      {"EXE R0*", "setup.exe", true},
      {"exe", "SETUP.EXE", true},
      {"EXE R0*", "archive.r0", true},  // as long as the prefix itself
      {"EXE R0*", "archive.r1", false},
      {"EXE", "exe", false},  // a name without "." has no type
      {"EXE", "archive.exe.zip", false},
      {"*", "anything.xyz", true},
      {"*", "trailing.", true},
      {"EXE", "trailing.", false},
      {"", "a.exe", false},
      {"  ZIP\u2003EXE  ", "a.exe", true},
      {DEFAULT_TYPES.data(), "split.001", true},
      {DEFAULT_TYPES.data(), "split.z01", true},
      {DEFAULT_TYPES.data(), "page.html", false},
  };
  for (const Case& c : cases) {
    // Cut to 20 characters, since the default list would put 1323 into the trace.
    SCOPED_TRACE(std::string(c.list).substr(0, 20) + " / " + c.name);
    EXPECT_EQ(type_listed(c.list, c.name), c.listed);
  }
}

// Two lists decide here. A bare "*" never counts as naming a type, so "*" refuses a.exe while "*
// ZIP" takes a.zip. GGUF stays refused even when the user lists it, but XYZ is taken on the user's
// word.
TEST(CaptureTypes, ClipboardTakesOnlyClipboardTypesOfTheUsersList) {
  struct Case {
    std::string list;
    const char* name;
    bool taken;
  } cases[] = {
      {std::string(DEFAULT_TYPES), "model.gguf", false},
      {"GGUF", "model.gguf", false},
      {std::string(DEFAULT_TYPES), "setup.exe", true},
      {"XYZ", "a.xyz", true},
      {"*", "a.exe", false},
      {"*", "a.xyz", false},
      {"* ZIP", "a.zip", true},
      {"R*", "a.r51", false},  // R5* is a default type outside the clipboard set
      {"R*", "a.r15", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list.substr(0, 20) + " / " + c.name);
    EXPECT_EQ(clipboard_type(c.list, c.name), c.taken);
  }
}

TEST(CaptureTypes, DefaultListsAreWellFormed) {
  // The exact sizes make an accidental edit of the list fail; a wanted change has to update both
  // the length and the count.
  EXPECT_EQ(DEFAULT_TYPES.size(), 1323u);
  auto defaults = split(DEFAULT_TYPES);
  EXPECT_EQ(defaults.size(), 291u);
  EXPECT_TRUE(std::is_sorted(defaults.begin(), defaults.end()));
  // Sorting alone lets equal neighbours pass; a set smaller than the list gives a repeated entry
  // away.
  std::set<std::string> known(defaults.begin(), defaults.end());
  EXPECT_EQ(known.size(), defaults.size());
  for (const std::string& type : split(CLIPBOARD_TYPES)) {
    SCOPED_TRACE(type);
    // Entries are compared as text, so a clipboard type must stand in the default list in the same
    // form; a prefix entry such as "R0*" would not vouch for "R01".
    EXPECT_TRUE(known.contains(type));
  }
  EXPECT_EQ(split(DEFAULT_EXCLUDED_SITES).size(), 6u);
  EXPECT_EQ(DEFAULT_EXCLUDED_SITES.size(), 131u);
}

}  // namespace
