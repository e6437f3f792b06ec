// Delete with files: a finished file goes to the trash of the file system it lies on, the home
// trash for the home's, the file system's own trash elsewhere; the files that no trash takes
// are deleted for good and named to the user. The rows leave at once; their files go on a
// worker, never on the thread that asked.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "app_fixture.hpp"
#include "jvr_ipc/command.hpp"
#include "skerrydownloadmanager/app/cmd.hpp"
#include "skerrydownloadmanager/extractq/extractq.hpp"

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

  // A worker that runs nothing until the test runs what was handed to it.
  std::unique_ptr<App> held(store::Loaded loaded) {
    auto a = make(std::move(loaded));
    a->work.trashing =
        Trashing([this](std::function<void()> task) { posted_.push_back(std::move(task)); });
    return a;
  }
  void run_posted() {
    for (auto& task : std::exchange(posted_, {}))
      task();
  }

  std::vector<std::function<void()>> posted_;
  jvr_test::TempDir home_;
  jvr_test::TempDir other_;
  bool mounted_ = false;
};

TEST_F(DeleteToTrash, EachFileGoesToTheTrashOfItsFileSystemOrIsNamedAsDeletedForGood) {
  // Without root there is no second file system: the home's case still runs.
  const fs::path top = other_file_system();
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
  // Every road that trashes a finished file: the rows' roads leave the file to the worker,
  // extraction's runs on its own thread and keeps a volume that no trash takes.
  using Road = std::function<bool(App&, std::uint64_t, const fs::path&)>;
  struct Way {
    const char* name;
    bool row = true;  // a row leaves the list; else only the file goes
    Road road;
  };
  const Way ways[] = {
      {"the question's answer", true,
       [](App& a, std::uint64_t id, const fs::path&) {
         a.remove_downloads({id}, true);
         return true;
       }},
      {"the command", true,
       [this](App& a, std::uint64_t id, const fs::path&) {
         a.list.selection.set(id);
         a.run(Cmd(Cmd::Kind::RemoveWithFiles), std::nullopt, *context_);
         return true;
       }},
      {"the channel", true,
       [](App& a, std::uint64_t id, const fs::path&) {
         jvr_ipc::Command command;
         command.action = std::string(jvr_ipc::action::remove_with_files);
         command.ids = {id};
         (void)a.answer(command);
         return true;
       }},
      {"extraction's archive trash", false,
       [](App&, std::uint64_t, const fs::path& file) { return extractq::to_trash({file}); }},
  };
  for (const Way& way : ways) {
    for (const Case& c : cases) {
      if (c.lay != Lay::Home && top.empty()) continue;
      SCOPED_TRACE(std::string(way.name) + ", " + c.what);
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
      auto a = held(std::move(loaded));

      const bool moved = way.road(*a, 1, folder / "f1.bin");

      if (way.row) {
        EXPECT_TRUE(a->list.items.empty());
        // The asking thread touched no file: the worker has it, and tells how far it is.
        EXPECT_TRUE(fs::exists(folder / "f1.bin"));
        const auto going = a->work.trashing.progress();
        ASSERT_TRUE(going.has_value());
        EXPECT_EQ(going->done, 0u);
        EXPECT_EQ(going->total, 1u);
        run_posted();
        EXPECT_FALSE(a->work.trashing.progress().has_value());
        a->poll();
      }
      if (!c.trashed.empty()) {
        EXPECT_TRUE(moved);
        EXPECT_FALSE(fs::exists(folder / "f1.bin"));
        EXPECT_EQ(jvr_test::read_or_empty(c.trashed / "files" / "f1.bin"), "bytes of f1.bin");
        const std::string info = jvr_test::read_or_empty(c.trashed / "info" / "f1.bin.trashinfo");
        // A file system's own trash names its files from its top.
        const std::string path = c.lay == Lay::Home ? (folder / "f1.bin").string() : "f1.bin";
        EXPECT_NE(info.find("\nPath=" + path + "\n"), std::string::npos) << info;
        EXPECT_FALSE(a->windows.notice.has_value());
        // A file of another file system leaves no record in the home trash on its way.
        if (c.lay != Lay::Home) {
          EXPECT_FALSE(fs::exists(home_.path() / "share" / "Trash" / "info" / "f1.bin.trashinfo"));
        }
        fs::remove_all(c.trashed);
      } else if (way.row) {
        EXPECT_FALSE(fs::exists(folder / "f1.bin"));
        ASSERT_TRUE(a->windows.notice.has_value());
        EXPECT_EQ(a->windows.notice->title, "Delete");
        EXPECT_EQ(a->windows.notice->message,
                  "1 file could not be put in a trash and was deleted for good: f1.bin");
        EXPECT_TRUE(fs::is_symlink(top / (".Trash-" + uid)));
        EXPECT_FALSE(fs::exists(home_.path() / "files" / "f1.bin"));
      } else {
        // An archive is kept rather than lost.
        EXPECT_FALSE(moved);
        EXPECT_EQ(jvr_test::read_or_empty(folder / "f1.bin"), "bytes of f1.bin");
        fs::remove(folder / "f1.bin");
      }
    }
  }
}

// The program ends with files still handed over: they go before it does, each whole to a
// trash, and the rows that stay keep theirs.
TEST_F(DeleteToTrash, FilesStillWaitingAtTheEndGoBeforeTheProgramDoes) {
  store::Loaded loaded;
  for (std::uint64_t id = 1; id <= 4; ++id)
    loaded.items.push_back(finished(id, data_folder() / ("f" + std::to_string(id) + ".bin")));
  auto a = held(std::move(loaded));
  a->remove_downloads({1, 2, 3}, true);
  ASSERT_EQ(a->list.items.size(), 1u);
  ASSERT_EQ(a->work.trashing.progress()->total, 3u);

  a->work.trashing.finish();

  const fs::path trash = home_.path() / "share" / "Trash" / "files";
  for (const char* name : {"f1.bin", "f2.bin", "f3.bin"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(fs::exists(data_folder() / name));
    EXPECT_EQ(jvr_test::read_or_empty(trash / name), std::string("bytes of ") + name);
  }
  EXPECT_TRUE(fs::exists(data_folder() / "f4.bin"));
  EXPECT_FALSE(a->work.trashing.progress().has_value());
  // The worker that comes late finds nothing left to do.
  run_posted();
  a->poll();
  EXPECT_FALSE(a->windows.notice.has_value());
}

}  // namespace
}  // namespace skerrydownloadmanager::app
