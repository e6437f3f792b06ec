// Delete with files: a finished file goes to the trash of the file system it lies on, the home
// trash for the home's, the file system's own trash elsewhere; the files that no trash takes
// are deleted for good and named to the user.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "app_fixture.hpp"
#include "jvr_ipc/command.hpp"
#include "skerrydownloadmanager/app/cmd.hpp"

namespace skerrydownloadmanager::app {
namespace {

class DeleteToTrash : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ::setenv("XDG_DATA_HOME", (home_.path() / "share").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("XDG_DATA_HOME");
    if (mounted_) ::umount2(other_.path().c_str(), MNT_DETACH);
  }
  // A tmpfs of its own, whose top is the test's to lay trashes in; empty without root.
  fs::path other_file_system() {
    if (mounted_) return other_.path();
    if (::geteuid() != 0 ||
        ::mount("tmpfs", other_.path().c_str(), "tmpfs", 0, "size=16m,mode=0755") != 0) {
      return {};
    }
    mounted_ = true;
    return other_.path();
  }
  model::Item finished(std::uint64_t id, const fs::path& dest) {
    model::Item row = item(id, "https://a.example/f.bin");
    row.dest = dest;
    row.file_name = dest.filename().string();
    row.status = model::Status::Complete;
    jvr_test::write_file(dest, "bytes of " + row.file_name);
    return row;
  }

  jvr_test::TempDir home_;
  jvr_test::TempDir other_;
  bool mounted_ = false;
};

TEST_F(DeleteToTrash, EachFileGoesToTheTrashOfItsFileSystemOrIsNamedAsDeletedForGood) {
  const fs::path top = other_file_system();
  if (top.empty()) GTEST_SKIP() << "a second file system of the test's own needs root to mount";
  const std::string uid = std::to_string(::getuid());
  enum class Lay : std::uint8_t { Home, OwnTrash, SharedTrash, NoTrash };
  struct Case {
    const char* what;
    Lay lay;
    fs::path trashed;  // the trash that takes the file; empty: none, it is deleted
  };
  const Case cases[] = {
      {"on the home's file system", Lay::Home, home_.path() / "share" / "Trash"},
      {"elsewhere, into $top/.Trash-$uid", Lay::OwnTrash, top / (".Trash-" + uid)},
      {"elsewhere, into a sticky $top/.Trash/$uid", Lay::SharedTrash, top / ".Trash" / uid},
      {"elsewhere, where no trash can be made", Lay::NoTrash, {}},
  };
  // The two roads a removal with files takes without the question.
  using Road = std::function<void(App&, std::uint64_t)>;
  const std::pair<const char*, Road> roads[] = {
      {"the command",
       [this](App& a, std::uint64_t id) {
         a.list.selection.set(id);
         a.run(Cmd(Cmd::Kind::RemoveWithFiles), std::nullopt, *context_);
       }},
      {"the channel",
       [](App& a, std::uint64_t id) {
         jvr_ipc::Command command;
         command.action = std::string(jvr_ipc::action::remove_with_files);
         command.ids = {id};
         (void)a.answer(command);
       }},
  };
  for (const auto& [road_name, road] : roads) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(road_name) + ", " + c.what);
      fs::remove_all(top / ".Trash");
      fs::remove_all(top / (".Trash-" + uid));
      if (c.lay == Lay::SharedTrash) {
        fs::create_directory(top / ".Trash");
        fs::permissions(top / ".Trash", fs::perms::all | fs::perms::sticky_bit);
      }
      // A link where the own trash would be is not followed, and the top is not writable
      // for another: nothing takes the file.
      if (c.lay == Lay::NoTrash)
        fs::create_directory_symlink(home_.path(), top / (".Trash-" + uid));
      const fs::path folder = c.lay == Lay::Home ? data_folder() : top;
      store::Loaded loaded;
      loaded.items = {finished(1, folder / "f1.bin")};
      loaded.settings.confirm_delete = false;
      loaded.settings.automation_api = true;
      auto a = make(std::move(loaded));

      road(*a, 1);

      EXPECT_TRUE(a->list.items.empty());
      EXPECT_FALSE(fs::exists(folder / "f1.bin"));
      if (!c.trashed.empty()) {
        EXPECT_EQ(jvr_test::read_or_empty(c.trashed / "files" / "f1.bin"), "bytes of f1.bin");
        const std::string info = jvr_test::read_or_empty(c.trashed / "info" / "f1.bin.trashinfo");
        // A file system's own trash names its files from its top.
        const std::string path = c.lay == Lay::Home ? (folder / "f1.bin").string() : "f1.bin";
        EXPECT_NE(info.find("\nPath=" + path + "\n"), std::string::npos) << info;
        EXPECT_FALSE(a->windows.notice.has_value());
        fs::remove_all(c.trashed);
      } else {
        ASSERT_TRUE(a->windows.notice.has_value());
        EXPECT_EQ(a->windows.notice->title, "Delete");
        EXPECT_EQ(a->windows.notice->message,
                  "1 file could not be put in a trash and was deleted for good: f1.bin");
        EXPECT_TRUE(fs::is_symlink(top / (".Trash-" + uid)));
        EXPECT_FALSE(fs::exists(home_.path() / "files" / "f1.bin"));
      }
    }
  }
}

}  // namespace
}  // namespace skerrydownloadmanager::app
