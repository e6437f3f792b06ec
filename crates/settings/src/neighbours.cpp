#include "skerrydownloadmanager/settings/neighbours.hpp"

#include <cstdlib>

#include "records.hpp"

namespace {

// The variant names of a category in tag order.
constexpr std::array<std::string_view, 8> kCategoryNames = {
    "General", "Compressed", "Documents", "Music", "Programs", "Video", "Torrents", "Custom"};

}  // namespace

namespace skerrydownloadmanager::model {

std::string_view variant_name(Category::Tag tag) {
  return kCategoryNames[static_cast<std::size_t>(tag)];
}

std::optional<Category::Tag> builtin_named(std::string_view name) {
  for (std::size_t i = 0; i + 1 < kCategoryNames.size(); ++i)
    if (kCategoryNames[i] == name) return static_cast<Category::Tag>(i);
  return std::nullopt;
}

}  // namespace skerrydownloadmanager::model

namespace skerrydownloadmanager::regional {

// The locale environment stands in for the system's regional settings.
Regional system() {
  std::string name;
  for (const char* var : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(var);
    if (value != nullptr && *value != '\0') {
      name = value;
      break;
    }
  }
  if (auto dot = name.find('.'); dot != std::string::npos) name.resize(dot);
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '-') c = '_';
  }
  auto starts = [&](std::initializer_list<std::string_view> prefixes) {
    for (auto p : prefixes)
      if (name.starts_with(p)) return true;
    return false;
  };
  Regional r;
  if (name == "en_us" || name == "en_ph" || name == "en_ca" || name == "es_us") {
    r.order = DateOrder::Mdy;
    r.clock24 = false;
    r.week_start = 0;
    return r;
  }
  r.order = starts({"ja", "zh", "ko", "hu", "lt", "mn"}) ? DateOrder::Ymd : DateOrder::Dmy;
  r.clock24 = !starts({"en_au", "en_in"});
  r.week_start = starts({"ja", "he"}) ? 0 : 1;
  return r;
}

}  // namespace skerrydownloadmanager::regional

namespace skerrydownloadmanager::settings::codec {

// A built-in category as its name, a custom one as {"Custom": id}; nothing else.
Read<model::Category> Codec<model::Category>::read(const Value& v) {
  if (v.is_string()) {
    const auto& text = v.get_ref<const std::string&>();
    if (auto tag = model::builtin_named(text)) return model::Category(*tag);
    if (text == "Custom") {
      return std::unexpected(std::string("invalid type: unit variant, expected newtype variant"));
    }
    return unknown_variant(text, kCategoryNames);
  }
  if (v.is_object() && v.size() == 1) {
    const auto& key = v.begin().key();
    if (key == "Custom") {
      auto id = jvr_ipc::json::as_u32(v.begin().value());
      if (!id) return std::unexpected(std::move(id.error()));
      return model::Category::custom(*id);
    }
    if (model::builtin_named(key)) return invalid_type(v, "unit variant");
    return unknown_variant(key, kCategoryNames);
  }
  return invalid_type(v, "enum Category");
}

Out Codec<model::Category>::write(const model::Category& c) {
  if (c.is_custom()) {
    Out out = Out::object();
    out["Custom"] = c.id();
    return out;
  }
  return std::string(model::variant_name(c.tag()));
}

namespace {

using model::BuiltinEdit;
using model::CustomCategory;

constexpr std::array<Field<BuiltinEdit>, 4> kBuiltinEdit = {
    field<&BuiltinEdit::category>("category", Omit::Never, true),
    field<&BuiltinEdit::name>("name", Omit::WhenEmpty),
    field<&BuiltinEdit::types>("types", Omit::WhenEmpty),
    field<&BuiltinEdit::deleted>("deleted", Omit::WhenEmpty),
};

constexpr std::array<Field<CustomCategory>, 4> kCustomCategory = {
    field<&CustomCategory::id>("id", Omit::Never, true),
    field<&CustomCategory::name>("name", Omit::Never, true),
    field<&CustomCategory::types>("types", Omit::Never, true),
    field<&CustomCategory::folder>("folder"),
};

using regional::Regional;
constexpr std::array<Field<Regional>, 4> kRegional = {
    field<&Regional::custom>("custom"),
    field<&Regional::order>("order"),
    field<&Regional::clock24>("clock24"),
    field<&Regional::week_start>("week_start"),
};

using jvr_tools::video::Subs;
constexpr std::array<Field<Subs>, 3> kSubs = {
    field<&Subs::langs>("langs"),
    field<&Subs::automatic>("automatic"),
    field<&Subs::embed>("embed"),
};

}  // namespace

Read<BuiltinEdit> Codec<BuiltinEdit>::read(const Value& v) {
  return read_record<BuiltinEdit>(v, kBuiltinEdit, {}, {"struct BuiltinEdit"});
}
Out Codec<BuiltinEdit>::write(const BuiltinEdit& r) {
  return write_record<BuiltinEdit>(r, kBuiltinEdit);
}

Read<CustomCategory> Codec<CustomCategory>::read(const Value& v) {
  return read_record<CustomCategory>(v, kCustomCategory, {}, {"struct CustomCategory"});
}
Out Codec<CustomCategory>::write(const CustomCategory& r) {
  return write_record<CustomCategory>(r, kCustomCategory);
}

// Missing members follow the system, read at this moment.
Read<Regional> Codec<Regional>::read(const Value& v) {
  Regional start = regional::system();
  start.custom = false;
  return read_record<Regional>(v, kRegional, start, {"struct Regional", true});
}
Out Codec<Regional>::write(const Regional& r) {
  return write_record<Regional>(r, kRegional);
}

Read<Subs> Codec<Subs>::read(const Value& v) {
  return read_record<Subs>(v, kSubs, {}, {"struct Subs", false, true});
}
Out Codec<Subs>::write(const Subs& r) {
  return write_record<Subs>(r, kSubs);
}

}  // namespace skerrydownloadmanager::settings::codec
