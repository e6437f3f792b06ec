/*
 * Pins how ids are hashed from their parts, how keys map to and from their names, and how the
 * typed value store behaves. No context or frame is needed: each test builds its own values and
 * shares nothing with the others. The store's keys are themselves ids, so the store leans on the
 * hashing: two keys that hashed alike would share one slot.
 */
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>

#include "jvr_toolkit/id.hpp"
#include "jvr_toolkit/key.hpp"
#include "jvr_toolkit/memory.hpp"

namespace {

// Both numbers change with any change to the tags, the length prefix or the finaliser, even one
// that still keeps different ids apart and so passes the tests below.
TEST(Id, GoldenValuesPinTheEncoding) {
  // Worked out by hand from the encoding: FNV-1a over 's' + u64 length + bytes and
  // 'i' + i64 per number, then the splitmix64 finaliser.
  EXPECT_EQ(tk::Id::of("button", 10, 20).value(), 0xbf8a89aecb2f5e90ULL);
  EXPECT_EQ(tk::Id::of("main").value(), 0x37460feb7891407aULL);
}

TEST(Id, PartsKeepTheirKinds) {
  const tk::Id parent = tk::Id::of("window");
  EXPECT_EQ(tk::Id::with(parent, "button", 3), tk::Id::of(parent, "button", 3));
  // The signedness of a number counts, not only its value, so an id must be built again with the
  // same integer type to match.
  EXPECT_NE(tk::Id::of(10), tk::Id::of(10u));
  EXPECT_NE(tk::Id::of(10), tk::Id::of("10"));
  // Both sides join to the same bytes "abc"; the length written before each string is what keeps
  // them apart.
  EXPECT_NE(tk::Id::of("ab", "c"), tk::Id::of("a", "bc"));
  // An id given as the only part is hashed again, not passed through.
  EXPECT_NE(tk::Id::of(parent), parent);
  EXPECT_EQ(tk::Id::of(std::string("x")), tk::Id::of("x"));
  // The two zeros compare equal but differ in their sign bit, so hashing the raw bits would give
  // two ids.
  EXPECT_EQ(tk::Id::of(0.0), tk::Id::of(-0.0));
  EXPECT_EQ(tk::Id::from_raw(0).value(), 1u);
  EXPECT_FALSE(tk::Id::of("").is_none());
}

TEST(Key, NamesAsTheProgramWritesThem) {
  struct Case {
    const char* name;
    tk::Key key;
  } cases[] = {
      {"S", tk::Key::S},          {"0", tk::Key::Num0},          {"F12", tk::Key::F12},
      {"Enter", tk::Key::Enter},  {"ArrowUp", tk::Key::ArrowUp}, {"PageDown", tk::Key::PageDown},
      {"Escape", tk::Key::Escape}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tk::Key::from_name(c.name), c.key);
    EXPECT_EQ(c.key.name(), c.name);
  }
  EXPECT_EQ(tk::Key::from_name("s"), std::nullopt);
  // A key can report "Unknown" as its name, but that name does not parse back to a key.
  EXPECT_EQ(tk::Key::from_name("Unknown"), std::nullopt);
}

TEST(Memory, AValueReadAsAnotherTypeIsNone) {
  tk::Memory m;
  const tk::Id key = tk::Memory::program_key("wheel-taken");
  m.set<std::uint64_t>(key, 7);
  EXPECT_EQ(m.get<std::uint64_t>(key), 7u);
  // 7 would fit in 32 bits, yet nothing is converted: the type asked for must be exactly the type
  // stored.
  EXPECT_EQ(m.get<std::uint32_t>(key), std::nullopt);
  EXPECT_EQ(m.get<bool>(key), std::nullopt);
  EXPECT_EQ(m.take<bool>(key), std::nullopt);
  EXPECT_TRUE(m.contains(key));  // a wrong-typed take leaves the value
  EXPECT_EQ(m.take<std::uint64_t>(key), 7u);
  EXPECT_FALSE(m.contains(key));
  // Writing another type replaces the value wholesale.
  m.set<bool>(key, true);
  EXPECT_EQ(m.get<std::uint64_t>(key), std::nullopt);
  EXPECT_EQ(m.get<bool>(key), true);
}

TEST(Memory, WindowProgramAndControlKeysStayApart) {
  const tk::Id main = tk::Id::of("main");
  const tk::Id dialog = tk::Id::of("options");
  const tk::Id button = tk::Id::of(main, "button", 10, 20);
  const tk::Id keys[] = {
      tk::Memory::window_key("keyboard-in-use", main),
      tk::Memory::window_key("keyboard-in-use", dialog),
      tk::Memory::program_key("keyboard-in-use"),
      tk::Memory::control_key(button, "keyboard-in-use"),
  };
  // Starting j after i compares each pair once: four keys give six comparisons.
  for (std::size_t i = 0; i < std::size(keys); ++i)
    for (std::size_t j = i + 1; j < std::size(keys); ++j)
      EXPECT_NE(keys[i], keys[j]) << i << j;
  // A window key is the plain id of the name followed by the window, in that order.
  EXPECT_EQ(tk::Memory::window_key("keyboard-in-use", main), tk::Id::of("keyboard-in-use", main));
}

// A mutex can be neither copied nor moved, so the struct goes into the store behind a shared_ptr.
// Getting the same pointer back means that every holder locks the same mutex.
TEST(Memory, SharedValuesKeepTheirOwnLock) {
  struct Jobs {
    std::mutex mutex;
    std::vector<int> pending;
  };
  tk::Memory m;
  const tk::Id key = tk::Memory::program_key("pending-system-dialogs");
  auto jobs = std::make_shared<Jobs>();
  m.set(key, jobs);
  auto again = m.get<std::shared_ptr<Jobs>>(key);
  ASSERT_TRUE(again);
  // The arrow goes through the optional, so this is shared_ptr's own get().
  EXPECT_EQ(again->get(), jobs.get());
}

}  // namespace
