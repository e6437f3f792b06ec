// The questions before addresses join and rows leave the list: what Add URL makes of the
// clipboard, the site login and the typed address, and what the answers about deleting
// downloads, categories and queues do to the list.
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "skerrydownloadmanager/app/cmd.hpp"
#include "skerrydownloadmanager/dialogs/add_url.hpp"
#include "skerrydownloadmanager/dialogs/delete_questions.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/model/job.hpp"
#include "skerrydownloadmanager/settings/categories.hpp"

namespace skerrydownloadmanager::app {
namespace {

using K = Cmd::Kind;
using dialogs::AddUrl;
using dialogs::LoginPair;

TEST(AddUrlBox, TheClipboardFillsAnEmptyBoxWithAWholeAddressOnly) {
  struct Case {
    const char* clipboard;
    const char* typed;
    const char* shown;
  };
  const Case cases[] = {
      {"  https://127.0.0.1:8000/a.zip \n", "", "https://127.0.0.1:8000/a.zip"},
      {"127.0.0.1:8000/a.zip", "", ""},
      {"magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567", "",
       "magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567"},
      {"ftpes://h.example/f.iso", "", "ftpes://h.example/f.iso"},
      {"mailto:someone@h.example", "", ""},
      {"file:///tmp/x.bin", "", ""},
      {"https://h.example/b.zip", "typed", "typed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clipboard);
    AddUrl box;
    box.address = c.typed;
    box.fill_from_clipboard(std::string(c.clipboard));
    EXPECT_EQ(box.address, c.shown);
  }
  AddUrl empty;
  // A clipboard that holds no text at all is a normal input and leaves the box as it was.
  empty.fill_from_clipboard(std::nullopt);
  EXPECT_EQ(empty.address, "");
}

TEST(AddUrlBox, ASavedLoginFollowsTheAddressUntilTheUserTypesOne) {
  // A look-up that knows a login for one host and answers nullopt for the rest, so the box can be
  // seen both gaining and losing a login as its address changes.
  const dialogs::SiteLogin saved = [](const jvr_engine::url::Url& url) -> std::optional<LoginPair> {
    if (url.host() == "a.example") return LoginPair{"ann", "secret"};
    return std::nullopt;
  };
  AddUrl box;
  box.address = "a.example/f.zip";  // a bare host with a dot is an https address
  box.follow_site_login(saved);
  EXPECT_TRUE(box.authorize);
  EXPECT_EQ(box.user, "ann");
  EXPECT_EQ(box.password, "secret");
  // Unchanged, the saved login is the site's own: the download carries none.
  auto done = box.confirm();
  ASSERT_TRUE(done.has_value());
  // The bare address typed above comes out with its https scheme filled in.
  EXPECT_EQ(done->url.str(), "https://a.example/f.zip");
  EXPECT_FALSE(done->login.has_value());

  box.address = "https://b.example/f.zip";
  box.follow_site_login(saved);
  // Leaving a.example has to clear what the look-up filled in. Otherwise ann's password would stay
  // in the box and could go to b.example.
  EXPECT_FALSE(box.authorize);
  EXPECT_EQ(box.user, "");
  EXPECT_EQ(box.password, "");

  // Typed by the user: kept whatever the address becomes, and sent as typed.
  box.authorize = true;
  box.user = "bob";
  // Back on the host with a saved login, which is the case where following the address would
  // overwrite bob. The password was emptied by the step before, so an empty one afterwards shows
  // that ann's was not put beside bob's name.
  box.address = "https://a.example/g.zip";
  box.follow_site_login(saved);
  EXPECT_EQ(box.user, "bob");
  EXPECT_EQ(box.password, "");
  done = box.confirm();
  ASSERT_TRUE(done.has_value());
  // This login differs from the saved one, so the download carries it, empty password included.
  EXPECT_EQ(done->login, (model::Login{"bob", ""}));
}

TEST(AddUrlBox, OnlyAddressesThatCanBeFetchedAreConfirmed) {
  struct Case {
    const char* typed;
    std::optional<std::string> url;  // none: "Invalid address"
  };
  const Case cases[] = {
      {"foo", std::nullopt},
      {"file:///tmp/x.bin", std::nullopt},
      {"  ftp://h.example/f.iso ", "ftp://h.example/f.iso"},
      {"h.example/dir/f.zip", "https://h.example/dir/f.zip"},
      {"magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567",
       "magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    AddUrl box;
    box.address = c.typed;
    const auto done = box.confirm();
    // Fatal on purpose: the branch below dereferences c.url, which holds a value only if both
    // sides agree.
    ASSERT_EQ(done.has_value(), c.url.has_value());
    if (done) {
      EXPECT_EQ(done->url.str(), *c.url);
      EXPECT_FALSE(box.error.has_value());
    } else {
      // Compared through the translation table, since the box stores the text to show and not a
      // code.
      EXPECT_EQ(box.error, std::string(i18n::t("Invalid address")));
    }
  }
  // Ticked with nothing typed and no saved login: an empty login of its own.
  AddUrl box;
  box.address = "https://h.example/f.zip";
  // follow_site_login() is never called on this box, so there is no saved login to compare with.
  box.authorize = true;
  const auto done = box.confirm();
  ASSERT_TRUE(done.has_value());
  // A login of two empty strings is not the same as no login: nullopt means that the download
  // carries none of its own.
  EXPECT_EQ(done->login, (model::Login{"", ""}));
}

// The number of ids is looked at first, and several ids give a count without the name. For a
// single id the unfinished flag picks the wording, and only the finished one quotes the name. The
// line break inside the unfinished text is part of what is expected.
TEST(DeleteQuestion, TheTextNamesOneDownloadOrCountsThem) {
  struct Case {
    std::vector<std::uint64_t> ids;
    bool unfinished;
    std::string text;
  };
  const Case cases[] = {
      {{1, 2, 3},
       false,
       "Are you sure you want to delete these 3 downloads from Skerry Download Manager list of "
       "downloads?"},
      {{1},
       true,
       "The selected download is not complete. Are you sure you want to delete\nit from Skerry "
       "Download Manager list of downloads?"},
      {{1},
       false,
       "Are you sure you want to delete \"a.zip\" from Skerry Download Manager list of "
       "downloads?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const dialogs::ConfirmDelete question{
        .ids = c.ids, .name = "a.zip", .unfinished = c.unfinished};
    EXPECT_EQ(question.text(), c.text);
  }
}

class ListQuestions : public AppTest {
 protected:
  // Gives an app whose list holds complete downloads with the ids 1 to n in order, so id k sits at
  // index k - 1 until something is removed. With n at 0 the list is empty.
  std::unique_ptr<App> with_rows(std::size_t n) {
    store::Loaded loaded;
    for (std::uint64_t id = 1; id <= n; ++id) {
      model::Item r = item(id, "https://a.example/f.bin");
      r.file_name = "f" + std::to_string(id) + ".bin";
      r.dest = data_folder() / r.file_name;
      r.status = model::Status::Complete;
      loaded.items.push_back(std::move(r));
    }
    auto a = make(std::move(loaded));
    // Cleared after the app is built, so that a dirty list seen later comes from the action under
    // test.
    a->links.list_dirty = false;
    return a;
  }
  // The ids in the order of the list itself, whatever view or filter is set.
  static std::vector<std::uint64_t> ids(const App& a) {
    std::vector<std::uint64_t> out;
    for (const auto& r : a.list.items)
      out.push_back(r.id);
    return out;
  }
  // A row counts as running because it holds a live job. Its status is not touched, so a row can
  // be Complete and running at once.
  static std::shared_ptr<model::Live> running() {
    return std::make_shared<model::Live>(model::Job(model::Job::Remote{}), 0);
  }
};

// The selection goes to the first row below the removed ones, else to the row above, else to
// nothing. Removing 2, 3 and 4 of five selects 5, and removing 5 selects 4.
TEST_F(ListQuestions, RemovingSelectedRowsSelectsTheShownNeighbour) {
  struct Case {
    const char* name;
    std::vector<std::uint64_t> removed;
    std::vector<std::uint64_t> selected_after;
  };
  const Case cases[] = {
      {"the row after the removed ones", {2, 3, 4}, {5}},
      {"the last row gives the one above it", {5}, {4}},
      {"every row: nothing is left to select", {1, 2, 3, 4, 5}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = with_rows(5);
    // The removed rows have to be the selected ones, because a neighbour is chosen only when
    // nothing of the selection is left.
    a->list.selection.set_many(c.removed);
    a->remove_downloads(c.removed, false);
    EXPECT_EQ(a->list.selection.selected, c.selected_after);
  }
  // A selection that survives is left alone.
  auto a = with_rows(3);
  a->list.selection.set_many(std::vector<std::uint64_t>{1, 2});
  a->remove_downloads({2}, false);
  EXPECT_EQ(a->list.selection.selected, (std::vector<std::uint64_t>{1}));
}

TEST_F(ListQuestions, DeleteAsksAboutTheRowsThatMayGoAndTheAnswerRemovesThem) {
  auto a = with_rows(4);
  a->list.settings.confirm_delete = true;
  a->list.settings.delete_files_too = false;
  // Index 1 is id 2. It is selected with the others but runs, so the question leaves it out.
  a->list.items[1].live = running();
  a->list.items[2].status = model::Status::Stopped;
  a->list.selection.set_many(std::vector<std::uint64_t>{1, 2, 3});
  a->run(Cmd(K::Remove), std::nullopt, *context_);
  ASSERT_TRUE(a->windows.confirm_delete.has_value());
  EXPECT_EQ(a->windows.confirm_delete->ids, (std::vector<std::uint64_t>{1, 3}));
  EXPECT_EQ(a->windows.confirm_delete->name, "f1.bin");
  // Row 3 is stopped, yet the flag stays down while two rows are asked about. Asked about alone
  // further down, the same row raises it.
  EXPECT_FALSE(a->windows.confirm_delete->unfinished);
  EXPECT_FALSE(a->windows.confirm_delete->delete_files);
  EXPECT_TRUE(a->windows.confirm_delete->remember_files);
  EXPECT_TRUE(a->windows.pending_windows.commands.empty());
  // The command has only put the question; no row goes before it is answered.
  EXPECT_EQ(ids(*a), (std::vector<std::uint64_t>{1, 2, 3, 4}));

  // With files asked for by the command, the choice is not the user's to remember.
  a->list.selection.set(3);
  a->run(Cmd(K::RemoveWithFiles), std::nullopt, *context_);
  ASSERT_TRUE(a->windows.confirm_delete.has_value());
  EXPECT_EQ(a->windows.confirm_delete->ids, (std::vector<std::uint64_t>{3}));
  EXPECT_TRUE(a->windows.confirm_delete->unfinished);
  // The command overrides the setting, which is still false here.
  EXPECT_TRUE(a->windows.confirm_delete->delete_files);
  EXPECT_FALSE(a->windows.confirm_delete->remember_files);

  // Without the question the rows go at once; a running one never does.
  a->windows.confirm_delete.reset();
  // The old question was reset first, or the last check of this test would find it and fail.
  a->list.settings.confirm_delete = false;
  a->run(Cmd(K::DeleteCompleted), std::nullopt, *context_);
  // Rows 1 and 4 are complete and go. Row 2 is complete too but still runs, and row 3 is only
  // stopped.
  EXPECT_EQ(ids(*a), (std::vector<std::uint64_t>{2, 3}));
  EXPECT_FALSE(a->windows.confirm_delete.has_value());
}

// The view holds a queue by its position, so a deletion in front of it must move the number: with
// queue 4 shown, deleting 2 makes it 3. Deleting the shown queue falls back to the whole list, and
// deleting a later one changes nothing. Positions 0 and 1 are refused, as is 6, which lies past
// the end.
TEST_F(ListQuestions, DeletingAQueueKeepsTheViewOnTheSameQueue) {
  struct Case {
    std::size_t deleted;
    std::uint64_t shown;
    std::optional<std::uint64_t> shown_after;  // none: every download
    std::size_t queues_after;
  };
  const Case cases[] = {
      {2, 4, 3, 5}, {4, 4, std::nullopt, 5}, {3, 2, 2, 5}, {0, 4, 4, 6}, {1, 4, 4, 6}, {6, 4, 4, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deleted);
    auto a = with_rows(0);
    // Tops the list up to six queues, however many the app starts with.
    while (a->list.queues.size() < 6)
      a->list.queues.push_back(
          queue::Queue::make("Q" + std::to_string(a->list.queues.size()), false));
    // The queue to be deleted is not empty. For position 6 there is no such queue, so the first
    // one takes the entry and the index stays in range.
    a->list.queues[c.deleted < 6 ? c.deleted : 0].items = {1};
    a->list.view = View{View::Queue{c.shown}};
    a->delete_queue(c.deleted);
    EXPECT_EQ(a->list.queues.size(), c.queues_after);
    if (c.shown_after)
      EXPECT_EQ(a->list.view, View{View::Queue{*c.shown_after}});
    else
      EXPECT_EQ(a->list.view, View{View::All{}});
  }
}

TEST_F(ListQuestions, DeletingACategoryRemovesOrMovesItsDownloads) {
  auto a = with_rows(4);
  a->list.settings.custom_categories = {{1, "Mine", "xyz", std::nullopt}};
  // The categories are also published outside this app, which is why the test publishes empty ones
  // again at its end.
  a->list.settings.publish_categories(settings::published_categories());
  const model::Category mine = model::Category::custom(1);
  for (auto& r : a->list.items)
    r.category = mine;
  // Row 4 belongs to another category and must come through the first deletion untouched.
  a->list.items[3].category = model::Category(model::Category::Tag::Music);
  a->list.items[0].live = running();
  // The view stands on the category that is about to vanish, so it has to fall back to the whole
  // list.
  a->list.view = View{View::Unfinished{mine}};

  a->run(Cmd::of(K::DeleteCategory, mine), std::nullopt, *context_);
  ASSERT_TRUE(a->windows.delete_category.has_value());
  // The answer is given for the category stored in the question; true asks for its downloads to go
  // too.
  a->delete_category_answered(a->windows.delete_category->category, true);
  // The stopped downloads leave the list with their files kept; the running one moves.
  EXPECT_EQ(ids(*a), (std::vector<std::uint64_t>{1, 4}));
  EXPECT_EQ(a->list.items[0].category, model::Category());
  EXPECT_TRUE(a->list.settings.custom_categories.empty());
  EXPECT_EQ(a->list.view, View{View::All{}});
  EXPECT_TRUE(a->links.list_dirty);

  // A built-in whose downloads are kept is only marked deleted.
  a->delete_category_answered(model::Category(model::Category::Tag::Music), false);
  EXPECT_EQ(ids(*a), (std::vector<std::uint64_t>{1, 4}));
  // Index 1 is now id 4, as rows 2 and 3 are gone. Its category is the default one.
  EXPECT_EQ(a->list.items[1].category, model::Category());
  const auto music = std::ranges::find(a->list.settings.builtin_categories,
                                       model::Category(model::Category::Tag::Music),
                                       &model::BuiltinEdit::category);
  // Fatal on purpose, since the next line dereferences the iterator.
  ASSERT_NE(music, a->list.settings.builtin_categories.end());
  EXPECT_TRUE(music->deleted);

  // Leaves no deleted or custom category published for the tests that run after this one.
  a->list.settings.custom_categories.clear();
  a->list.settings.builtin_categories.clear();
  a->list.settings.publish_categories(settings::published_categories());
}

}  // namespace
}  // namespace skerrydownloadmanager::app
