/*
 * Decides which category a file name belongs to, how categories are named and where their
 * downloads go. A Category value holds just a tag and an id; edited names, types and custom
 * folders are looked up in one process-wide table at the time of the call. Publishing a changed
 * list drops the lookup rules and raises the generation, and the next lookup builds the rules
 * again. Folders chosen for built-ins are not in the table but come in as category_dirs. The
 * functions of the second namespace edit the settings' lists; apply publishes them itself,
 * delete_category leaves that to its caller.
 */
#include "skerrydownloadmanager/categories/category.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <shared_mutex>

#include "jvr_engine/naming/sanitize.hpp"
#include "jvr_extract/volume_names.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/space.hpp"
#include "skerrydownloadmanager/categories/paths.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"

namespace skerrydownloadmanager::model {

namespace {

using Tag = Category::Tag;

struct Shipped {
  std::string_view name;
  std::vector<std::string> types;
  std::string_view fixed_types;  // General and Torrents list no types
};

// Rows stand in the order of Category::Tag, because a tag's number is used as the index here and
// builtin_named turns the index back into a tag. A new built-in needs its row and its enum value
// in the same place.
const std::array<Shipped, 7>& shipped() {
  static const std::array<Shipped, 7> table{{
      {"General", {}, "The file types that are not listed in any other category"},
      {"Compressed",
       {"zip", "rar", "r0*", "r1*", "arj", "gz", "sit", "sitx", "sea", "ace", "bz2", "7z"},
       {}},
      {"Documents", {"doc", "pdf", "ppt", "pps", "docx", "pptx"}, {}},
      {"Music", {"mp3", "wav", "wma", "mpa", "ram", "ra", "aac", "aif", "m4a", "tsa"}, {}},
      {"Programs", {"exe", "msi"}, {}},
      {"Video",
       {"avi", "mpg", "mpe", "mpeg", "asf", "wmv", "mov", "qt", "rm", "mp4", "flv", "m4v", "webm",
        "ogv", "ogg", "mkv", "ts", "tsv"},
       {}},
      {"Torrents", {}, "Torrent downloads (magnet links and .torrent files)"},
  }};
  return table;
}

// Only for built-in tags: Custom is 7, one past the last row, so callers sort it out first.
const Shipped& shipped_of(Tag tag) {
  return shipped()[static_cast<std::size_t>(tag)];
}

// The published table. Writers lock the rules first and a list second; the lookup never
// holds both lists at once.
struct Table {
  std::shared_mutex rules_lock;
  // No value means the rules must be built again, which is not the same as an empty set of rules.
  std::optional<std::vector<std::pair<Category, std::vector<std::string>>>> rules;
  std::shared_mutex builtin_lock;
  std::vector<BuiltinEdit> builtin;
  std::shared_mutex custom_lock;
  std::vector<CustomCategory> custom;
  // Atomic, so that generation() can be read without taking a lock.
  std::atomic<std::uint64_t> generation{0};
};

Table& table() {
  static Table t;
  return t;
}

// A final "*" makes the pattern a prefix: "r0*" matches "r0" and "R01" but not "r1". A lone "*"
// leaves an empty prefix, which fits every extension. Other patterns must equal the whole
// extension, so "ra" does not take "rar".
bool matches(std::string_view pattern, std::string_view ext) {
  if (!pattern.empty() && pattern.back() == '*') {
    pattern.remove_suffix(1);
    return kiln_text::starts_with_ascii(ext, pattern);
  }
  return kiln_text::same_ascii(pattern, ext);
}

// Gives both the order in which built-ins are shown and the order in which their patterns are
// tried. General is missing because it is what remains when nothing matches.
const std::vector<Tag>& named_builtins() {
  static const std::vector<Tag> tags{Tag::Compressed, Tag::Documents, Tag::Music,
                                     Tag::Programs,   Tag::Video,     Tag::Torrents};
  return tags;
}

// Called with rules_lock held exclusively. Publishing needs that lock too, so the lists cannot
// change between the steps here.
std::vector<std::pair<Category, std::vector<std::string>>> build_rules() {
  std::vector<std::uint32_t> ids;
  {
    // Only the ids are copied under this lock, since extensions() takes the same lock again for
    // each custom category, and a thread must not lock a shared_mutex it already holds.
    std::shared_lock lock(table().custom_lock);
    for (const auto& c : table().custom)
      ids.push_back(c.id);
  }
  std::vector<std::pair<Category, std::vector<std::string>>> rules;
  // Custom categories go in before the built-ins: a user's category listing "mp3" wins over Music.
  for (auto id : ids) {
    const Category c = Category::custom(id);
    rules.emplace_back(c, c.extensions());
  }
  for (auto tag : named_builtins()) {
    const Category c(tag);
    // A deleted built-in gives no rules, so its files fall to a later match or to General.
    if (!c.deleted()) rules.emplace_back(c, c.extensions());
  }
  return rules;
}

// The first hit decides, in the order of the rules; a more exact pattern further down does not
// overrule an earlier prefix.
std::optional<Category> match(
    const std::vector<std::pair<Category, std::vector<std::string>>>& rules, std::string_view ext) {
  for (const auto& [category, patterns] : rules) {
    for (const auto& p : patterns) {
      if (matches(p, ext)) return category;
    }
  }
  return std::nullopt;
}

bool is_split(char32_t c) {
  return c == ',' || c == ';';
}

// Splits at Unicode white space, "," and ";", strips leading "*." runs and then "."s.
std::vector<std::string> split_types(std::string_view text) {
  std::vector<std::string> out;
  std::string piece;
  // Both prefixes are stripped at the end of a piece: "*.*.mp4" gives "mp4" and "*.*" gives "*",
  // while a bare "*." leaves nothing and is dropped.
  auto flush = [&] {
    std::string_view p = piece;
    while (p.starts_with("*."))
      p.remove_prefix(2);
    while (p.starts_with('.'))
      p.remove_prefix(1);
    if (!p.empty()) out.emplace_back(p);
    piece.clear();
  };
  // Walks the text by whole UTF-8 characters, because separators such as the no-break space take
  // more than one byte.
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t len = 1;
    char32_t cp = c;
    if (c >= 0xF0) {
      len = 4;
    } else if (c >= 0xE0) {
      len = 3;
    } else if (c >= 0xC0) {
      len = 2;
    }
    // A sequence cut off by the end of the text is taken as one byte, so nothing is read past the
    // end.
    if (len > 1 && i + len <= text.size()) {
      // Keeps the payload bits of the lead byte, then adds six from each following one. For the
      // bytes C2 A0, C2 & 1F is 2, and 2 << 6 with 20 added gives A0, the no-break space.
      cp = c & (0x7F >> len);
      for (std::size_t k = 1; k < len; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    } else {
      len = 1;
    }
    if (kiln_text::unicode_space(cp) || is_split(cp)) {
      flush();
    } else {
      // The original bytes are kept, not the decoded value, so text that is not ASCII passes
      // through unchanged.
      piece.append(text.substr(i, len));
    }
    i += len;
  }
  // The last piece has no separator behind it and would be lost without this.
  flush();
  return out;
}

}  // namespace

std::string_view variant_name(Tag tag) {
  if (tag == Tag::Custom) return "Custom";
  return shipped_of(tag).name;
}

// Exact and case-sensitive, against the fixed names only; a name the user gave a built-in is not
// found, and neither is "Custom".
std::optional<Tag> builtin_named(std::string_view name) {
  for (std::size_t i = 0; i < shipped().size(); ++i) {
    if (shipped()[i].name == name) return static_cast<Tag>(i);
  }
  return std::nullopt;
}

// "song.final.MP3" gives the extension "MP3" and so, with the shipped types, Music. A name without
// a dot is General without a look at the table.
Category Category::of(std::string_view file_name) {
  // Every volume of a split archive is filed as the archive its set makes, so that the set's
  // parts land in one folder whichever of their names comes first.
  const std::optional<std::string> set = jvr_extract::volumes::set_name(file_name);
  // file_name now points into the text held by set, which therefore has to live until the end of
  // the function.
  if (set) file_name = *set;
  const auto dot = file_name.rfind('.');
  if (dot == std::string_view::npos) return Category();
  const std::string_view ext = file_name.substr(dot + 1);
  Table& t = table();
  {
    // The usual path: once the rules are built, lookups on several threads share the lock.
    std::shared_lock lock(t.rules_lock);
    if (t.rules) return match(*t.rules, ext).value_or(Category());
  }
  std::unique_lock lock(t.rules_lock);
  // Asked again under the exclusive lock, since another thread may have built the rules between
  // the two locks. The match also runs under the lock, as publishing could drop the rules right
  // after it.
  if (!t.rules) t.rules = build_rules();
  return match(*t.rules, ext).value_or(Category());
}

std::vector<Category> Category::all() {
  std::vector<Category> out{Category()};
  for (auto c : named())
    out.push_back(c);
  return out;
}

// deleted() takes the built-ins' lock and lets it go before the custom list is locked, so the two
// are not held together.
std::vector<Category> Category::named() {
  std::vector<Category> out;
  for (auto tag : named_builtins()) {
    if (!Category(tag).deleted()) out.emplace_back(tag);
  }
  std::shared_lock lock(table().custom_lock);
  for (const auto& c : table().custom)
    out.push_back(custom(c.id));
  return out;
}

// A built-in's key stays the same when the user renames it, so its folder in category_dirs is
// still found. A custom category's key is its present name.
std::string Category::key() const {
  if (!is_custom()) return std::string(variant_name(tag_));
  const auto c = model::custom(id_);
  return c ? c->name : "?";
}

// Like shown(), except that a built-in without a new name keeps its fixed name here and is not
// translated.
std::string Category::label() const {
  if (!is_custom()) {
    if (auto edit = builtin(*this); edit && edit->name) return *edit->name;
    return std::string(variant_name(tag_));
  }
  return key();
}

std::string Category::shipped_shown() const {
  if (is_custom()) return {};
  return std::string(i18n::t(variant_name(tag_)));
}

std::string Category::shown() const {
  if (!is_custom()) {
    if (auto edit = builtin(*this); edit && edit->name) return *edit->name;
    return shipped_shown();
  }
  return label();
}

std::string Category::types_text() const {
  if (tag_ == Tag::General || tag_ == Tag::Torrents) {
    return std::string(i18n::t(shipped_of(tag_).fixed_types));
  }
  return upper_list(extensions());
}

// An edit with empty types counts as a choice and gives no patterns; only an edit without types
// falls back to the shipped ones.
std::vector<std::string> Category::extensions() const {
  if (!is_custom()) {
    if (auto edit = builtin(*this); edit && edit->types) return parse_types(*edit->types);
  }
  return shipped_extensions();
}

std::vector<std::string> Category::shipped_extensions() const {
  if (!is_custom()) return shipped_of(tag_).types;
  const auto c = model::custom(id_);
  return c ? parse_types(c->types) : std::vector<std::string>{};
}

bool Category::deleted() const {
  if (is_custom()) return false;
  const auto edit = builtin(*this);
  return edit && edit->deleted;
}

// A custom name is the user's text, so it is sanitised before it becomes a folder name. An id that
// is no longer published gives base itself.
std::filesystem::path Category::default_folder(const std::filesystem::path& base) const {
  if (tag_ == Tag::General) return base;
  if (!is_custom()) return base / std::string(variant_name(tag_));
  const auto c = model::custom(id_);
  if (!c) return base;
  return base / jvr_engine::naming::sanitize(c->name);
}

// For a built-in this is just the default folder; its chosen folder is applied in category_folder.
std::filesystem::path Category::folder(const std::filesystem::path& base) const {
  if (is_custom()) {
    if (auto c = model::custom(id_); c && c->folder) return std::filesystem::path(*c->folder);
  }
  return default_folder(base);
}

// Returns a copy because the lock ends with the call; a pointer into the list could be left
// hanging by the next set_custom.
std::optional<CustomCategory> custom(std::uint32_t id) {
  std::shared_lock lock(table().custom_lock);
  for (const auto& c : table().custom) {
    if (c.id == id) return c;
  }
  return std::nullopt;
}

std::optional<BuiltinEdit> builtin(Category category) {
  std::shared_lock lock(table().builtin_lock);
  for (const auto& e : table().builtin) {
    if (e.category == category) return e;
  }
  return std::nullopt;
}

void set_custom(const std::vector<CustomCategory>& list) {
  Table& t = table();
  // Same order as in a lookup that builds rules, which holds rules_lock and then takes a list
  // lock; the reverse order could deadlock.
  std::unique_lock rules(t.rules_lock);
  std::unique_lock lock(t.custom_lock);
  // An equal list keeps the built rules and the generation, so watchers of categories_changed are
  // not woken for nothing.
  if (t.custom == list) return;
  t.custom = list;
  // Dropped while both locks are held, so no lookup can pair the new list with the old rules.
  t.rules.reset();
  t.generation.fetch_add(1);
}

void publish_builtin(const std::vector<BuiltinEdit>& list) {
  Table& t = table();
  std::unique_lock rules(t.rules_lock);
  std::unique_lock lock(t.builtin_lock);
  if (t.builtin == list) return;
  t.builtin = list;
  t.rules.reset();
  t.generation.fetch_add(1);
}

std::uint64_t generation() {
  return table().generation.load();
}

// Each caller keeps its own stamp. Several changes between two calls are reported once, as the
// stamp jumps to the newest number.
bool categories_changed(std::uint64_t& stamp) {
  const auto now = generation();
  if (now == stamp) return false;
  stamp = now;
  return true;
}

std::vector<std::string> parse_types(std::string_view text) {
  auto pieces = split_types(text);
  for (auto& p : pieces) {
    for (auto& c : p)
      c = kiln_text::ascii_lower(c);
  }
  return pieces;
}

std::string upper_list(const std::vector<std::string>& patterns) {
  std::string out;
  for (const auto& p : patterns) {
    if (!out.empty()) out.push_back(' ');
    for (char c : p)
      out.push_back(kiln_text::ascii_upper(c));
  }
  return out;
}

std::filesystem::path default_downloads(const std::filesystem::path& base,
                                        const CategoryDirs& category_dirs) {
  for (const auto& [key, folder] : category_dirs) {
    if (key == "General") return resolve_path(folder);
  }
  return base;
}

// With base "/d" and General set to "/x", Music without a folder of its own goes to "/x/Music". A
// built-in's entry in category_dirs replaces the whole path and is not put below General's.
std::filesystem::path category_folder(Category category, const std::filesystem::path& base,
                                      const CategoryDirs& category_dirs) {
  const auto parent = default_downloads(base, category_dirs);
  if (category.is_custom()) return category.folder(parent);
  const auto key = category.key();
  for (const auto& [k, folder] : category_dirs) {
    if (k == key) return resolve_path(folder);
  }
  return category.folder(parent);
}

}  // namespace skerrydownloadmanager::model

namespace skerrydownloadmanager::categories {

std::string normalize_types(std::string_view text) {
  std::string out;
  for (const auto& p : model::split_types(text)) {
    if (!out.empty()) out.push_back(' ');
    out += p;
  }
  return out;
}

std::vector<std::string> names() {
  std::vector<std::string> out;
  for (auto c : model::Category::all())
    out.push_back(c.shown());
  return out;
}

// The reference points into the vector, so it holds only until an entry is added or removed.
model::BuiltinEdit& builtin_entry(std::vector<model::BuiltinEdit>& builtin_categories,
                                  model::Category category) {
  for (auto& e : builtin_categories) {
    if (e.category == category) return e;
  }
  builtin_categories.push_back(model::BuiltinEdit{category});
  return builtin_categories.back();
}

bool delete_category(std::vector<model::BuiltinEdit>& builtin_categories,
                     std::vector<model::CustomCategory>& custom_categories,
                     model::Category category) {
  using Tag = model::Category::Tag;
  if (category.tag() == Tag::General || category.tag() == Tag::Torrents) return false;
  if (category.is_custom()) {
    return std::erase_if(custom_categories, [&](const auto& c) { return c.id == category.id(); }) >
           0;
  }
  // A built-in never edited gets its entry here, as the deleted mark has no other place to live.
  auto& edit = builtin_entry(builtin_categories, category);
  if (edit.deleted) return false;
  edit.deleted = true;
  return true;
}

namespace {

std::string without_trailing_separators(std::string text) {
  while (!text.empty() && (text.back() == '/' || text.back() == '\\'))
    text.pop_back();
  return text;
}

}  // namespace

// Works in two steps: name and types are stored and published first, then the folder is compared
// with the default that follows from them. An edit of General or Torrents changes only the folder.
model::Category apply(std::vector<model::BuiltinEdit>& builtin_categories,
                      std::vector<model::CustomCategory>& custom_categories,
                      model::CategoryDirs& category_dirs, const Edited& result,
                      const std::filesystem::path& base) {
  using Tag = model::Category::Tag;
  model::Category category = result.category.value_or(model::Category{});
  if (!result.category) {
    // One above the highest id in use: 1 and 4 give 5, gaps are not filled, and an empty list
    // gives 1, so 0 stays the id built-ins report.
    std::uint32_t id = 0;
    for (const auto& c : custom_categories)
      id = std::max(id, c.id);
    custom_categories.push_back({id + 1, result.name, result.types, std::nullopt});
    category = model::Category::custom(id + 1);
  } else if (category.is_custom()) {
    const auto it = std::ranges::find(custom_categories, category.id(), &model::CustomCategory::id);
    // The category left the list while it was being edited; nothing is stored or published.
    if (it == custom_categories.end()) return category;
    it->name = result.name;
    it->types = result.types;
  } else if (category.tag() != Tag::General && category.tag() != Tag::Torrents) {
    const std::string_view name = kiln_text::trim_unicode(result.name);
    // A blank name means the shipped one. Storing nothing for it, or for the translated name, lets
    // the shown name go on following the language.
    const bool shipped_name =
        name.empty() || name == category.shipped_shown() || name == category.key();
    // Compared in normalised form and without regard to case: "exe;*.msi" equals Programs' "EXE
    // MSI" and is not stored. The order does count, so "msi exe" is kept as an edit.
    const bool shipped_types =
        kiln_text::same_ascii(normalize_types(result.types),
                              normalize_types(model::upper_list(category.shipped_extensions())));
    model::BuiltinEdit& edit = builtin_entry(builtin_categories, category);
    edit.name = shipped_name ? std::nullopt : std::optional<std::string>(name);
    edit.types = shipped_types ? std::nullopt : std::optional<std::string>(result.types);
    // Drops entries that no longer say anything; one marked deleted stays. This may shift the
    // vector, so edit must not be used after it.
    std::erase_if(builtin_categories,
                  [](const model::BuiltinEdit& e) { return !e.name && !e.types && !e.deleted; });
    model::publish_builtin(builtin_categories);
  }
  // Has to come before the folder is worked out: default_folder reads the custom name from the
  // published table, and would give the bare parent for a new category or the folder of the old
  // name for a renamed one.
  model::set_custom(custom_categories);

  // The folder is kept only where it differs from the category's default.
  const std::string folder = without_trailing_separators(result.folder);
  // General is measured against base, not default_downloads, which would return General's own
  // saved folder. Saving "/x" again would then look like the default and be dropped.
  const std::filesystem::path parent =
      category.tag() == Tag::General ? base : model::default_downloads(base, category_dirs);
  const std::string reference =
      without_trailing_separators(category.default_folder(parent).string());
  std::optional<std::string> stored;
  // With the default "/d/Music", a typed "/d/Music/" loses its slash, is equal and stores nothing,
  // so the category goes on following its parent when that moves.
  if (!folder.empty() && folder != reference) stored = folder;
  if (category.is_custom()) {
    const auto it = std::ranges::find(custom_categories, category.id(), &model::CustomCategory::id);
    if (it != custom_categories.end()) it->folder = stored;
  } else {
    const std::string key(model::variant_name(category.tag()));
    // The old pair goes first, so a key has at most one folder, and going back to the default
    // leaves none.
    std::erase_if(category_dirs, [&](const auto& pair) { return pair.first == key; });
    if (stored) category_dirs.emplace_back(key, *stored);
  }
  // Publishes the folder just set on a custom category; when it did not change, the lists are
  // equal and this does nothing.
  model::set_custom(custom_categories);
  return category;
}

}  // namespace skerrydownloadmanager::categories
