// "rss.json": written in the records' key order, read strictly, set aside when it cannot be
// taken so that no save replaces feeds and rules that were never read.
#include "skerrydownloadmanager/rss/file.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "kiln_atomic/private_write.hpp"
#include "kiln_json/json_read.hpp"
#include "kiln_os/regular_file.hpp"
#include "kiln_text/utf8.hpp"

namespace skerrydownloadmanager::rss {
namespace {

using Json = nlohmann::ordered_json;
using kiln_json::ObjectReader;
using kiln_json::Value;

// Turns the whole store into JSON text and back, and writes that text to disk. Loading reads the
// file, checks that it is UTF-8 and decodes it; a failure at any of these steps has the file
// renamed and the store left empty. The encoders and the readers are pairs that must agree on key
// names. Readers leave failures in their ObjectReader, and one bad value anywhere refuses the
// whole file.
template <class T>
Json or_null(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// Json is the ordered kind, so keys reach the file in the order they are assigned here.
Json article_json(const Article& a) {
  Json j;
  j["id"] = a.id;
  j["title"] = a.title;
  j["torrent"] = a.torrent;
  j["page"] = a.page;
  j["date"] = a.date;
  // An unknown size is written as null rather than left out.
  j["size"] = or_null(a.size);
  return j;
}

Json feed_json(const Feed& f) {
  Json j;
  j["id"] = f.id;
  j["url"] = f.url;
  j["title"] = f.title;
  j["articles"] = Json::array();
  for (const Article& a : f.articles)
    j["articles"].push_back(article_json(a));
  j["seen"] = f.seen;
  j["fetched"] = or_null(f.fetched);
  j["error"] = or_null(f.error);
  return j;
}

Json rule_json(const Rule& r) {
  Json j;
  j["id"] = r.id;
  j["name"] = r.name;
  j["enabled"] = r.enabled;
  j["must"] = r.must;
  j["must_not"] = r.must_not;
  j["regex"] = r.regex;
  j["episodes"] = r.episodes;
  j["feeds"] = r.feeds;
  j["folder"] = r.folder;
  j["later"] = r.later;
  j["done"] = r.done;
  // Written only when true; read_rule takes its absence as false.
  if (r.feeds_gone) j["feeds_gone"] = true;
  return j;
}

// A list member of an object: absent is empty, anything but an array is an error.
template <class T, class Read>
std::vector<T> list_of(ObjectReader& r, std::string_view key, Read read) {
  std::vector<T> out;
  const Value* v = r.find(key);
  // Absence is no error, and after an earlier failure in the same object the list is not read at
  // all.
  if (!v || !r.ok()) return out;
  if (!v->is_array()) {
    r.fail("invalid type: " + kiln_json::describe(*v) + ", expected a sequence for field `" +
           std::string(key) + "`");
    return out;
  }
  for (const Value& element : *v) {
    auto got = read(element);
    if (!got) {
      // Each level adds its own field, so the error for a bad article names `articles` first and
      // then `feeds`.
      r.fail(got.error() + " for field `" + std::string(key) + "`");
      return out;
    }
    out.push_back(std::move(*got));
  }
  return out;
}

std::optional<std::int64_t> opt_i64(ObjectReader& r, std::string_view key) {
  const Value* v = r.find(key);
  // Absent and null both mean none, which matches what or_null writes.
  if (!v || v->is_null() || !r.ok()) return std::nullopt;
  auto n = kiln_json::as_i64(*v);
  if (!n) {
    r.fail(n.error() + " for field `" + std::string(key) + "`");
    return std::nullopt;
  }
  return *n;
}

std::expected<Article, std::string> read_article(const Value& v) {
  ObjectReader r(v);
  Article a;
  a.id = r.text("id");
  a.title = r.text("title");
  a.torrent = r.text("torrent");
  a.page = r.text_or("page", "");
  a.date = r.text_or("date", "");
  a.size = r.opt_u64("size");
  // The fields were filled without checking each one; result is where a failure of any reader
  // above replaces the article.
  return r.result(std::move(a));
}

std::expected<Feed, std::string> read_feed(const Value& v) {
  ObjectReader r(v);
  Feed f;
  f.id = r.u64("id");
  f.url = r.text("url");
  f.title = r.text_or("title", "");
  f.articles = list_of<Article>(r, "articles", read_article);
  f.seen = list_of<std::string>(r, "seen", kiln_json::as_text);
  f.fetched = opt_i64(r, "fetched");
  f.error = r.opt_text("error");
  return r.result(std::move(f));
}

std::expected<Rule, std::string> read_rule(const Value& v) {
  ObjectReader r(v);
  Rule rule;
  rule.id = r.u64("id");
  rule.name = r.text("name");
  // Unlike the other switches, this one is read without a fallback value.
  rule.enabled = r.boolean("enabled");
  rule.must = r.text_or("must", "");
  rule.must_not = r.text_or("must_not", "");
  rule.regex = r.boolean_or("regex", false);
  rule.episodes = r.text_or("episodes", "");
  rule.feeds = list_of<std::uint64_t>(r, "feeds", kiln_json::as_u64);
  rule.folder = r.text_or("folder", "");
  rule.later = r.boolean_or("later", false);
  rule.done = list_of<std::string>(r, "done", kiln_json::as_text);
  rule.feeds_gone = r.boolean_or("feeds_gone", false);
  return r.result(std::move(rule));
}

std::expected<std::pair<std::int64_t, std::string>, std::string> read_note(const Value& v) {
  // A note is the two-element array encode writes, the time first and the text second, as in
  // [1000, "text"].
  if (!v.is_array() || v.size() != 2) {
    return std::unexpected("invalid type: " + kiln_json::describe(v) +
                           ", expected a tuple of size 2");
  }
  auto when = kiln_json::as_i64(v[0]);
  if (!when) return std::unexpected(when.error());
  auto text = kiln_json::as_text(v[1]);
  if (!text) return std::unexpected(text.error());
  return std::pair(*when, std::move(*text));
}

// Far above what feeds and rules of years fill.
constexpr std::size_t kMaxBytes = std::size_t{64} << 20;

// Three outcomes: the text, a good result holding none when there is no file, or an error text.
// load relies on the difference, since only an error leads to setting the file aside.
std::expected<std::optional<std::string>, std::string> read_text_file(
    const std::filesystem::path& path) {
  // The cap of 64 << 20 is 67,108,864 bytes.
  auto text = kiln_os::read_regular(path, kMaxBytes);
  if (text) return std::move(*text);
  if (text.error().is(std::errc::no_such_file_or_directory)) return std::nullopt;
  return std::unexpected(text.error().message);
}

}  // namespace

std::string encode(const Store& store) {
  Json j;
  j["feeds"] = Json::array();
  for (const Feed& f : store.feeds)
    j["feeds"].push_back(feed_json(f));
  j["rules"] = Json::array();
  for (const Rule& r : store.rules)
    j["rules"].push_back(rule_json(r));
  j["minutes"] = store.minutes;
  j["next_id"] = store.next_id;
  j["log"] = Json::array();
  for (const auto& [when, text] : store.log)
    j["log"].push_back(Json::array({when, text}));
  // Texts that are not UTF-8 become U+FFFD rather than failing the save.
  return j.dump(2, ' ', false, Json::error_handler_t::replace);
}

std::expected<Store, std::string> decode(std::string_view text) {
  auto value = kiln_json::parse(text);
  if (!value) return std::unexpected(value.error());
  ObjectReader r(*value);
  Store store;
  store.feeds = list_of<Feed>(r, "feeds", read_feed);
  store.rules = list_of<Rule>(r, "rules", read_rule);
  store.minutes = r.u32_or("minutes", 30);
  // The fallback of 0 never stays, because the id step below lifts it to at least 1.
  store.next_id = r.u64_or("next_id", 0);
  store.log = list_of<std::pair<std::int64_t, std::string>>(r, "log", read_note);
  // Checked before the values are adjusted, so a partly read store is never returned.
  if (!r.ok()) return std::unexpected(r.error());
  // Feeds and rules draw ids from one counter, so it must lie above both. With next_id 3, a feed 7
  // and a rule 9 it becomes 10, and no new id repeats a stored one.
  std::uint64_t highest = 0;
  for (const Feed& f : store.feeds)
    highest = std::max(highest, f.id);
  for (const Rule& rule : store.rules)
    highest = std::max(highest, rule.id);
  store.next_id = std::max(store.next_id, highest + 1);
  // A stored interval below 5 minutes is raised to 5.
  store.minutes = std::max(store.minutes, kMinMinutes);
  // Drops from the front: of 53 notes the first 3 go and the last 50 stay.
  if (store.log.size() > kNotes) store.log.erase(store.log.begin(), store.log.end() - kNotes);
  return store;
}

// The real disk steps. load takes them as an argument, so a caller can pass other ones.
LoadSteps LoadSteps::system() {
  return {read_text_file,
          [](const std::filesystem::path& from,
             const std::filesystem::path& to) -> kiln_os::IoResult<void> {
            // The error_code overload returns a failed rename instead of throwing it.
            std::error_code error;
            std::filesystem::rename(from, to, error);
            if (error) return std::unexpected(kiln_os::IoError::with(error, error.message()));
            return {};
          }};
}

Loaded load(const std::optional<std::filesystem::path>& path, const LoadSteps& steps) {
  Loaded out;
  if (!path) return out;
  auto text = steps.read(*path);
  // A good read that holds no text means there is no file yet: an empty store, with neither
  // recovery nor hold set.
  if (text && !*text) return out;
  std::string why;
  if (!text) {
    why = text.error();
  } else if (!kiln_text::valid_utf8(**text)) {
    why = "not UTF-8";
  } else if (auto store = decode(**text)) {
    out.store = std::move(*store);
    return out;
  } else {
    why = store.error();
  }
  std::filesystem::path bad = *path;
  // Only the last extension is replaced, so "rss.json" becomes "rss.json.bad" in the same folder.
  bad.replace_extension("json.bad");
  if (auto moved = steps.rename(*path, bad); !moved) {
    // The unread file is still at its path here, which is why this outcome is told apart from
    // recovery. The text carries both reasons, the failed read and the failed rename.
    out.hold = "rss: " + path->string() + " could not be read (" + why +
               ") nor set aside: " + moved.error().message;
    return out;
  }
  out.recovery = path->filename().string() + " could not be read (" + why + ") and is kept as " +
                 bad.filename().string() + "; the feeds and rules start empty.";
  return out;
}

kiln_os::IoResult<void> write(const std::filesystem::path& path, std::string_view bytes) {
  // A bare file name has no folder to create. For one that exists already, create_directories
  // reports no error.
  if (path.has_parent_path()) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) return std::unexpected(kiln_os::IoError::with(error, error.message()));
  }
  return kiln_atomic::private_write(path, bytes);
}

}  // namespace skerrydownloadmanager::rss
