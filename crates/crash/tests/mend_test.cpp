/*
 * Builds small minidumps byte by byte and checks how mend() rewrites their module list from the
 * process's memory maps. put() lays down numbers, module_list() and minidump() assemble streams
 * and the file around them, and expected_after() patches a copy of the input into the wanted
 * result. The tests compare whole dumps, so a stray change anywhere in the bytes shows up.
 * mended() tells whether there was something to repair, while mend() hands back the dump in either
 * case. The last test covers the line parser and the bounds check of the number reader.
 */
#include <gtest/gtest.h>

#include <string>

#include "jvr_crash/modules/mend.hpp"

namespace jvr_crash::modules {
namespace {

using Dump = std::vector<std::uint8_t>;

// Writes the low `width` bytes of n, lowest byte first, and grows the dump when they would not
// fit. Bytes already there are overwritten, so the same call both appends fields and damages a
// finished dump.
void put(Dump& d, std::size_t at, std::uint64_t n, std::size_t width) {
  if (d.size() < at + width) d.resize(at + width);
  for (std::size_t i = 0; i < width; ++i)
    d[at + i] = static_cast<std::uint8_t>(n >> (8 * i));
}

struct Module {
  std::uint64_t base;
  std::uint32_t size;
  std::uint8_t mark;  // fills the 96 bytes the repair copies through
};

Dump module_list(const std::vector<Module>& modules) {
  Dump list;
  put(list, 0, modules.size(), 4);
  for (const Module& m : modules) {
    const std::size_t at = list.size();
    put(list, at, m.base, 8);
    put(list, at + 8, m.size, 4);
    // The two put() calls grew the list by 12 bytes; resizing to a full entry fills what is left
    // with the mark. That lets a comparison tell which module's remaining fields survived a merge.
    list.resize(at + kModuleEntrySize, m.mark);
  }
  return list;
}

struct Stream {
  std::uint32_t type;
  Dump bytes;
};

// A header, its stream directory right after it, then each stream's bytes in turn.
Dump minidump(const std::vector<Stream>& streams) {
  Dump d;
  put(d, 0, kMinidumpSignature, 4);
  put(d, 4, 0xa793, 4);
  put(d, 8, streams.size(), 4);
  put(d, 12, 32, 4);
  put(d, 16, 0, 8);
  put(d, 24, 0, 8);
  // Data begins where the directory ends, and the offset moves on by each stream's size. With two
  // streams the first lies at 32 + 24 = 56. The bytes must be appended below in this same order or
  // the offsets would be wrong.
  std::size_t data = 32 + 12 * streams.size();
  for (std::size_t i = 0; i < streams.size(); ++i) {
    put(d, 32 + 12 * i, streams[i].type, 4);
    put(d, 36 + 12 * i, streams[i].bytes.size(), 4);
    put(d, 40 + 12 * i, data, 4);
    data += streams[i].bytes.size();
  }
  for (const Stream& s : streams)
    d.insert(d.end(), s.bytes.begin(), s.bytes.end());
  return d;
}

Dump text(std::string_view s) {
  return Dump(s.begin(), s.end());
}

// The dump as the repair should leave it: the new list over the old one's first bytes and its
// size in the directory; everything else as it was.
Dump expected_after(Dump dump, std::size_t list_entry, const std::vector<Module>& modules) {
  const Dump list = module_list(modules);
  // Two bytes of the rva are enough while the list starts below 65536. With four streams the data
  // begins at 80, and after the 7 bytes of "threads" the list is at 87.
  const std::size_t at = dump[list_entry + 8] | (dump[list_entry + 9] << 8);
  std::copy(list.begin(), list.end(), dump.begin() + static_cast<std::ptrdiff_t>(at));
  // The size shrinks with the list, but the dump does not: bytes of the old list past the new end
  // stay in place, and the offsets of later streams remain valid. The new list must not be longer
  // than the old one.
  put(dump, list_entry + 4, list.size(), 4);
  return dump;
}

// Covers what the repair has to cope with: a carriage return, a path with a space, a file with two
// mappings at offset 0, mappings without a file path, and two malformed lines. Those two must be
// passed over without giving up the rest, since repairs are still expected with this text.
constexpr std::string_view kMaps =
    "1000-2000 r--p 00000000 08:02 7 /usr/lib/libz.so.1\n"
    "2000-3000 r-xp 00001000 08:02 7 /usr/lib/libz.so.1\n"
    "3000-5000 r--p 00002000 08:02 7 /usr/lib/libz.so.1\r\n"
    "6000-7000 r--p 00000000 08:02 9 /opt/jvr/a b.so\n"
    "7000-8000 r--p 00000000 08:02 9 /opt/jvr/a b.so\n"
    "9000-a000 r-xp 00003000 08:02 9 /opt/jvr/a b.so\n"
    "b000-c000 r-xp 00001000 00:00 0 [vdso]\n"
    "c000-d000 r-xp 00002000 00:00 0\n"
    "not a mapping line\n"
    "e000-f000 r-xp 0000zz00 08:02 5 /bad\n";

// The directory entry of stream i.
std::size_t entry(std::size_t i) {
  return 32 + 12 * i;
}

TEST(ModuleListRepair, MovesOrMergesModulesListedAtALaterMappingOfTheirFile) {
  struct Case {
    const char* name;
    std::vector<Module> modules;
    std::vector<Module> expected;  // empty: the dump stays as it is
  };
  // In the first case the module at 0x3000 ends at 0x5000. Its file is mapped from 0x1000 at
  // offset 0, so it joins the module there, which grows to 0x4000 bytes and keeps its own mark. In
  // the third, 0x9000 + 0x800 ends at 0x9800; counted from the higher start 0x7000 that gives
  // 0x2800.
  const Case cases[] = {
      {"a later piece merges into the module at the file's start",
       {{0x1000, 0x1000, 0xa1}, {0x20000, 0x100, 0xa2}, {0x3000, 0x2000, 0xa3}},
       {{0x1000, 0x4000, 0xa1}, {0x20000, 0x100, 0xa2}}},
      {"a module alone at a later piece moves down, its end kept",
       {{0x2000, 0x3000, 0xb1}},
       {{0x1000, 0x4000, 0xb1}}},
      {"several offset-0 mappings below: the highest is taken",
       {{0x9000, 0x800, 0xc1}},
       {{0x7000, 0x2800, 0xc1}}},
      {"the moved module takes in the next piece of its file",
       {{0x2000, 0x1000, 0xd1}, {0x3000, 0x2000, 0xd2}},
       {{0x1000, 0x4000, 0xd1}}},
      {"modules at offset 0, at no mapping, or at a name without a path stay",
       {{0x1000, 0x4000, 0xe1},
        {0x20000, 0x10, 0xe2},
        {0xb000, 0x1000, 0xe3},
        {0xc000, 0x1000, 0xe4}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Dump dump = minidump({{3, text("threads")},
                                {kModuleListStream, module_list(c.modules)},
                                {kLinuxMapsStream, text(kMaps)},
                                {7, text("system")}});
    const Dump expected = c.expected.empty() ? dump : expected_after(dump, entry(1), c.expected);
    EXPECT_EQ(mended(dump).has_value(), !c.expected.empty());
    EXPECT_EQ(mend(dump), expected);
    if (!c.expected.empty()) {
      EXPECT_EQ(u32_at(mend(dump), entry(1) + 4), 4 + kModuleEntrySize * c.expected.size());
    }
  }
}

TEST(ModuleListRepair, LeavesADumpItCannotReadWhollyAsItIs) {
  const Dump list = module_list({{0x2000, 0x3000, 0xb1}});
  const Dump good = minidump({{kModuleListStream, list}, {kLinuxMapsStream, text(kMaps)}});
  // Shows that the undamaged dump does get repaired, so that a refusal in the cases below comes
  // from the one change made to a copy of it.
  ASSERT_TRUE(mended(good));

  auto with = [&](auto change) {
    Dump d = good;
    change(d);
    return d;
  };
  struct Case {
    const char* name;
    Dump dump;
  };
  // Here the module list is entry 0 and the maps are entry 1, so the list's count sits at 32 + 24
  // = 56, and the last bytes of the dump belong to the maps. A list moved to two bytes before the
  // end has no room for its count.
  const Case cases[] = {
      {"no maps stream", minidump({{kModuleListStream, list}, {3, text(kMaps)}})},
      {"no module list", minidump({{5, list}, {kLinuxMapsStream, text(kMaps)}})},
      {"a directory claiming more entries than the bytes hold",
       with([](Dump& d) { put(d, 8, 1000, 4); })},
      {"a directory beyond the end", with([](Dump& d) { put(d, 12, 0xfffffff0, 4); })},
      {"a maps stream running past the end",
       with([&](Dump& d) { put(d, entry(1) + 4, d.size(), 4); })},
      {"a truncated maps stream", with([&](Dump& d) { d.resize(d.size() - 1); })},
      {"maps that are not UTF-8", with([&](Dump& d) { d[d.size() - 2] = 0xff; })},
      {"a module count past the end", with([&](Dump& d) { put(d, 32 + 24, 1000000, 4); })},
      {"a module list beyond the end",
       with([&](Dump& d) { put(d, entry(0) + 8, d.size() - 2, 4); })},
      {"no streams", with([](Dump& d) { put(d, 8, 0, 4); })},
      {"a wrong signature", with([](Dump& d) { d[0] = 'X'; })},
      {"too short", Dump(good.begin(), good.begin() + 15)},
      {"empty", Dump()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(mended(c.dump));
    EXPECT_EQ(mend(c.dump), c.dump);
  }
  // Every cut of a good dump is read without a byte outside it, which the sanitizers check.
  for (std::size_t n = 0; n < good.size(); ++n) {
    // A cut loses at least the last byte of the maps stream, so it has to come back unchanged. The
    // full length is left out of the loop because that dump is repaired.
    const Dump cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_EQ(mend(cut), cut) << n;
  }
}

TEST(MapsLine, GivesStartOffsetAndPathOrNothing) {
  struct Case {
    std::string_view line;
    std::optional<Mapping> expected;
  };
  // A path may be missing and may hold spaces, but the five fields before it must be there. One
  // leading plus sign is accepted, two are not, and a sign without digits is no number. An end
  // below the start does not matter. Seventeen hex digits overflow 64 bits and give nothing.
  const Case cases[] = {
      {"a0-c0 r-xp 20 08:02 7       /lib/x.so", Mapping{"/lib/x.so", 0xa0, 0x20}},
      {"7f00-7f10 r--p 00000000 08:02 9 /opt/a b.so  ", Mapping{"/opt/a b.so", 0x7f00, 0}},
      {"+A0-c0 r-xp +Ff 08:02 7", Mapping{"", 0xa0, 0xff}},
      {"ffffffffffffffff-0 r 0 d 1 p", Mapping{"p", 0xffffffffffffffff, 0}},
      {"a0-c0 r-xp 20 08:02", std::nullopt},
      {"a0c0 r-xp 20 08:02 7 /x", std::nullopt},
      {"g0-c0 r-xp 20 08:02 7 /x", std::nullopt},
      {"a0-c0 r-xp 2x 08:02 7 /x", std::nullopt},
      {"+-c0 r-xp 20 08:02 7 /x", std::nullopt},
      {"a0-c0 r-xp ++20 08:02 7 /x", std::nullopt},
      {"10000000000000000-0 r 0 d 1 /x", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(mapping(c.line), c.expected);
  }
  const std::uint8_t bytes[] = {1, 2, 3, 4, 5};
  EXPECT_EQ(u32_at(bytes, 1), 0x05040302u);
  EXPECT_EQ(u32_at(bytes, 2), std::nullopt);
  // Adding 4 to this position would wrap round to 2 and look as if it lay inside the five bytes,
  // so the bounds check must not rely on that sum.
  EXPECT_EQ(u32_at(bytes, SIZE_MAX - 1), std::nullopt);
}

}  // namespace
}  // namespace jvr_crash::modules
