#pragma once
// Download categories: seven built-in ones and the user's own, the process-wide table the
// lookups read, and the folders downloads of each category go to.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace skerrydownloadmanager::model {

class Category {
 public:
  enum class Tag : std::uint32_t {
    General = 0,
    Compressed = 1,
    Documents = 2,
    Music = 3,
    Programs = 4,
    Video = 5,
    Torrents = 6,
    Custom = 7,
  };

  constexpr Category() = default;
  constexpr Category(Tag tag) : tag_(tag) {}  // NOLINT: built-ins convert freely
  static constexpr Category custom(std::uint32_t id) { return Category(Tag::Custom, id); }

  Tag tag() const { return tag_; }
  // The custom category's id; 0 for a built-in one.
  std::uint32_t id() const { return id_; }
  bool is_custom() const { return tag_ == Tag::Custom; }

  bool operator==(const Category& other) const {
    return tag_ == other.tag_ && (tag_ != Tag::Custom || id_ == other.id_);
  }

  // The category a file name's extension gives; General when nothing matches.
  static Category of(std::string_view file_name);
  // General, then named().
  static std::vector<Category> all();
  // The built-ins after General that are not deleted, then the custom categories in order.
  static std::vector<Category> named();

  // The stable key: the variant name, or the custom category's name ("?" when unknown).
  std::string key() const;
  std::string label() const;
  std::string shipped_shown() const;
  std::string shown() const;
  std::string types_text() const;
  std::vector<std::string> extensions() const;
  std::vector<std::string> shipped_extensions() const;
  bool deleted() const;

  std::filesystem::path default_folder(const std::filesystem::path& base) const;
  std::filesystem::path folder(const std::filesystem::path& base) const;

 private:
  constexpr Category(Tag tag, std::uint32_t id) : tag_(tag), id_(id) {}

  Tag tag_ = Tag::General;
  std::uint32_t id_ = 0;
};

// The variant name of a built-in ("General" … "Torrents"); "Custom" for a custom category.
std::string_view variant_name(Category::Tag tag);
std::optional<Category::Tag> builtin_named(std::string_view name);

// The user's change to one built-in category.
struct BuiltinEdit {
  Category category;
  std::optional<std::string> name;
  std::optional<std::string> types;
  bool deleted = false;

  bool operator==(const BuiltinEdit&) const = default;
};

// One of the user's own categories.
struct CustomCategory {
  std::uint32_t id = 0;
  std::string name;
  std::string types;
  std::optional<std::string> folder;

  bool operator==(const CustomCategory&) const = default;
};

// Pairs of (Category::key, folder text), as the settings keep them.
using CategoryDirs = std::vector<std::pair<std::string, std::string>>;

// Copies out of the published table.
std::optional<CustomCategory> custom(std::uint32_t id);
std::optional<BuiltinEdit> builtin(Category category);

// Publishes the custom list; a list equal to the published one changes nothing.
void set_custom(const std::vector<CustomCategory>& list);
// Publishes the built-in edits (the second half of publishing the settings' categories);
// an equal list changes nothing.
void publish_builtin(const std::vector<BuiltinEdit>& list);
// Raised by one at each real change of the published lists.
std::uint64_t generation();
// True when the table changed since `stamp`; brings the stamp up to date.
bool categories_changed(std::uint64_t& stamp);

// Lower-case patterns of a typed list of file types ("*.MP4, .mkv;R0*" gives mp4 mkv r0*).
std::vector<std::string> parse_types(std::string_view text);
// The patterns in upper case joined by single spaces.
std::string upper_list(const std::vector<std::string>& patterns);

// The parent of every default category folder: General's folder when one is set, else base.
std::filesystem::path default_downloads(const std::filesystem::path& base,
                                        const CategoryDirs& category_dirs);
std::filesystem::path category_folder(Category category, const std::filesystem::path& base,
                                      const CategoryDirs& category_dirs);

}  // namespace skerrydownloadmanager::model

namespace skerrydownloadmanager::categories {

// The typed types split, stripped of "*." and "." prefixes and joined by single spaces,
// letter case kept.
std::string normalize_types(std::string_view text);
// shown() of every category of Category::all().
std::vector<std::string> names();

// The first edit of that built-in in the settings' list, appended (unchanged) when missing.
model::BuiltinEdit& builtin_entry(std::vector<model::BuiltinEdit>& builtin_categories,
                                  model::Category category);
// Deletes a category from the settings' lists: a built-in is marked deleted (General and
// Torrents never are), a custom one leaves its list. The caller publishes the lists again and
// moves or removes the category's downloads. False when nothing changed.
bool delete_category(std::vector<model::BuiltinEdit>& builtin_categories,
                     std::vector<model::CustomCategory>& custom_categories,
                     model::Category category);

// What the category editor hands back: the name trimmed, the types normalised, the folder
// trimmed, and the category edited (none for a new one).
struct Edited {
  std::string name;
  std::string types;
  std::string folder;
  std::optional<model::Category> category;
};
// Stores an edit in the settings' lists and publishes them: a new category is appended with
// the next free id, a built-in keeps only what differs from its shipped name and types, and
// the folder is kept only when it differs from the category's default. The category edited
// or made.
model::Category apply(std::vector<model::BuiltinEdit>& builtin_categories,
                      std::vector<model::CustomCategory>& custom_categories,
                      model::CategoryDirs& category_dirs, const Edited& result,
                      const std::filesystem::path& base);

}  // namespace skerrydownloadmanager::categories
