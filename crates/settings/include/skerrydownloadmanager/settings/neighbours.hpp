#pragma once
// Records that other parts of the program own and the settings only carry. They stay here until
// their owners' libraries hold them; each keeps the JSON form its owner gives it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "skerrydownloadmanager/regional/regional.hpp"

namespace skerrydownloadmanager::model {

// A download's category: one of the seven built-in ones, or the user's own by its id.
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

 private:
  constexpr Category(Tag tag, std::uint32_t id) : tag_(tag), id_(id) {}

  Tag tag_ = Tag::General;
  std::uint32_t id_ = 0;
};

// The variant name of a built-in ("General" … "Torrents"), its stable key; "Custom" for a
// custom category.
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

// Pairs of (category key, folder text), as the settings keep them.
using CategoryDirs = std::vector<std::pair<std::string, std::string>>;

}  // namespace skerrydownloadmanager::model

namespace skerrydownloadmanager::renderer {

// The drawing interface the user chose.
enum class Api : std::uint8_t { OpenGl, Direct3D, Vulkan, Metal };

}  // namespace skerrydownloadmanager::renderer

namespace jvr_tools::video {

// The subtitle choice of video downloads.
struct Subs {
  std::vector<std::string> langs;
  bool automatic = false;
  bool embed = false;
  bool operator==(const Subs&) const = default;
};

}  // namespace jvr_tools::video

namespace jvr_debrid {

enum class ServiceKind : std::uint8_t { RealDebrid, AllDebrid, Premiumize, TorBox, MegaDebrid };

}  // namespace jvr_debrid
