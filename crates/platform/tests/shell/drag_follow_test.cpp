/*
 * Checks drag-following as three steps, each a function fed from a table of literal values. Raw
 * inotify events become renames, creations and deletions; those, with the starting path and the
 * trash folders, give the file's new place; and the state of a pass says whether to wait, stop or
 * give up. No watch is set and no file is moved, so the paths need not exist.
 */
#include "jvr_platform/drag_follow.hpp"

#include <gtest/gtest.h>
#include <sys/inotify.h>

namespace {

namespace df = jvr_platform::drag_follow;
using Kind = df::Seen::Kind;
using Events = std::vector<df::Event>;

// A file that ends up in one of these folders is answered with NotLearnt, not with its path in the
// trash.
const std::vector<std::string> kTrash{"/home/u/.local/share/Trash/files"};

// The two halves of one move carry the same cookie: 7 with 7 makes a rename, 7 with 8 a deletion
// and a creation. The rename stands where its first half stood, so with cookie 3 second and fourth
// in the feed it still comes before the deletion of y.
TEST(DragFollow, InotifyFeedsBecomeRenamesCreationsAndDeletions) {
  const struct {
    const char* what;
    Events events;
    std::vector<df::Seen> seen;
  } cases[] = {
      {"a paired move is a rename",
       {{"/home/u/Downloads", IN_MOVED_FROM, 7, "a.bin"},
        {"/home/u/Desktop/", IN_MOVED_TO, 7, "a.bin"}},
       {{Kind::Renamed, "/home/u/Desktop/a.bin", "/home/u/Downloads/a.bin"}}},
      {"another cookie does not pair",
       {{"/d", IN_MOVED_FROM, 7, "a"}, {"/e", IN_MOVED_TO, 8, "a"}},
       {{Kind::Deleted, "/d/a", ""}, {Kind::Created, "/e/a", ""}}},
      {"a rename between other events",
       {{"/d", IN_CREATE, 0, "x"},
        {"/d", IN_MOVED_FROM, 3, "a"},
        {"/d", IN_DELETE, 0, "y"},
        {"/d", IN_MOVED_TO, 3, "b"}},
       {{Kind::Created, "/d/x", ""}, {Kind::Renamed, "/d/b", "/d/a"}, {Kind::Deleted, "/d/y", ""}}},
      {"other events are no change", {{"/d", IN_MODIFY, 0, "a"}, {"/d", IN_ATTRIB, 0, "a"}}, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(df::seen_of(c.events), c.seen) << c.what;
}

// An empty result means the feed gives no answer, while NotLearnt is an answer. Without a rename,
// a new file counts only when it has the same name, the start was deleted and no other folder got
// such a file too.
TEST(DragFollow, TheFeedGivesTheNewPlaceOrNone) {
  const std::string start = "/home/u/Downloads/a.bin";
  const df::Found desk = std::filesystem::path("/home/u/Desktop/a.bin");
  const struct {
    const char* what;
    std::vector<df::Seen> seen;
    std::optional<df::Found> found;
  } cases[] = {
      {"nothing seen", {}, std::nullopt},
      {"one rename", {{Kind::Renamed, "/home/u/Desktop/a.bin", start}}, desk},
      {"renames chain",
       {{Kind::Renamed, "/home/u/Music/a.bin", start},
        {Kind::Renamed, "/home/u/Desktop/a.bin", "/home/u/Music/a.bin"}},
       desk},
      {"separators tidied",
       {{Kind::Renamed, "/home/u/Desktop/a.bin", "/home/u//Downloads/a.bin/"}},
       desk},
      {"names keep their case",
       {{Kind::Renamed, "/x/a.bin", "/home/u/Downloads/A.bin"}},
       std::nullopt},
      {"across file systems: one new file of the name",
       {{Kind::Created, "/media/usb/a.bin", ""}, {Kind::Deleted, start, ""}},
       df::Found{std::filesystem::path("/media/usb/a.bin")}},
      {"two new files of the name in different folders",
       {{Kind::Created, "/media/usb/a.bin", ""},
        {Kind::Created, "/home/u/Desktop/a.bin", ""},
        {Kind::Deleted, start, ""}},
       std::nullopt},
      {"a new file of another name",
       {{Kind::Created, "/media/usb/b.bin", ""}, {Kind::Deleted, start, ""}},
       std::nullopt},
      {"a new file but no deletion", {{Kind::Created, "/media/usb/a.bin", ""}}, std::nullopt},
      {"into the trash", {{Kind::Renamed, kTrash[0] + "/a.bin", start}}, df::NotLearnt{}},
      {"into the trash across file systems",
       {{Kind::Created, kTrash[0] + "/a.bin", ""}, {Kind::Deleted, start, ""}},
       df::NotLearnt{}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(df::followed(start, c.seen, kTrash), c.found) << c.what;
}

// While the flag is true, the time since the start decides: a move still waits at 100 and stops at
// 1801, and with no effect known 59 waits and 61 stops. Once it is false, the time gone decides,
// so 70 with 4 gone is not_learnt, not stop. A copy or a link stops at once, as the original is
// not meant to move.
TEST(DragFollow, EachPassWaitsStopsOrGivesThePlaceUp) {
  using E = df::Effect;
  const struct {
    df::Pass pass;
    df::Next next;
  } cases[] = {
      {{E::copy, true, 0.3, 0}, df::Next::stop},
      {{E::link, false, 0.3, 5}, df::Next::stop},
      {{E::move, true, 100, 0}, df::Next::wait},
      {{E::move, true, 1801, 0}, df::Next::stop},
      {{std::nullopt, true, 59, 0}, df::Next::wait},
      {{std::nullopt, true, 61, 0}, df::Next::stop},
      {{E::move, false, 10, 2}, df::Next::wait},
      {{E::move, false, 10, 3.5}, df::Next::not_learnt},
      {{std::nullopt, false, 70, 4}, df::Next::not_learnt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(df::next(c.pass), c.next) << c.pass.since_start << " " << c.pass.gone_for;
}

}  // namespace
