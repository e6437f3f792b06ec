/*
 * Turns categories, category edits, subtitle options, the regional block and the optional drawing
 * interface into JSON and back. The plain records go through constexpr field tables shared by
 * their reader and writer, so a key is spelled once for both directions. A category has a
 * hand-made form instead, a bare word or an object with one key. Failures come back as error
 * texts, except that an unknown drawing-interface name is logged and read as no choice.
 */
#include "skerrydownloadmanager/settings/neighbours.hpp"

#include <spdlog/spdlog.h>

#include "records.hpp"
#include "skerrydownloadmanager/regional/regional_json.hpp"

namespace {

// The variant names of a category in tag order, for the error texts.
const std::array<std::string_view, 8>& category_names() {
  // Filled on the first call and shared afterwards. The index is cast straight to a tag, so the
  // values 0 to 7 must each be a tag that variant_name knows.
  static const auto names = [] {
    std::array<std::string_view, 8> out;
    for (std::size_t i = 0; i < out.size(); ++i)
      out[i] = skerrydownloadmanager::model::variant_name(
          static_cast<skerrydownloadmanager::model::Category::Tag>(i));
    return out;
  }();
  return names;
}

}  // namespace

namespace skerrydownloadmanager::settings::codec {

// A built-in category as its name, a custom one as {"Custom": id}; nothing else.
Read<model::Category> Codec<model::Category>::read(const Value& v) {
  if (v.is_string()) {
    const auto& text = v.get_ref<const std::string&>();
    if (auto tag = model::builtin_named(text)) return model::Category(*tag);
    // A known variant in the wrong form: it needs an id, so the bare word gets its own error and
    // isn't reported as unknown.
    if (text == "Custom") {
      return std::unexpected(std::string("invalid type: unit variant, expected newtype variant"));
    }
    return unknown_variant(text, category_names());
  }
  // Exactly one key is accepted: {"Custom": 7} reads as custom category 7, while an object with no
  // key or with two falls through to the type error at the end.
  if (v.is_object() && v.size() == 1) {
    const auto& key = v.begin().key();
    if (key == "Custom") {
      auto id = kiln_json::as_u32(v.begin().value());
      if (!id) return std::unexpected(std::move(id.error()));
      return model::Category::custom(*id);
    }
    // A built-in category carries no value, so its name is refused as a key even though it is a
    // known variant.
    if (model::builtin_named(key)) return invalid_type(v, "unit variant");
    return unknown_variant(key, category_names());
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

using jvr_tools::video::Subs;
constexpr std::array<Field<Subs>, 3> kSubs = {
    field<&Subs::langs>("langs"),
    field<&Subs::automatic>("automatic"),
    field<&Subs::embed>("embed"),
};

}  // namespace

// Reader and writer walk the same table, so a new member needs a row there and no change in either
// function.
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

// The regional block's own reader and writer; missing members follow the system.
Read<regional::Regional> Codec<regional::Regional>::read(const Value& v) {
  return regional::from_json(v);
}
Out Codec<regional::Regional>::write(const regional::Regional& r) {
  return regional::to_json(r);
}

Read<Subs> Codec<Subs>::read(const Value& v) {
  return read_record<Subs>(v, kSubs, {}, {"struct Subs", false, true});
}
Out Codec<Subs>::write(const Subs& r) {
  return write_record<Subs>(r, kSubs);
}

}  // namespace skerrydownloadmanager::settings::codec

namespace skerrydownloadmanager::settings::codec {

Read<std::optional<renderer::Api>> Codec<std::optional<renderer::Api>>::read(const Value& v) {
  if (v.is_null()) return std::optional<renderer::Api>();
  auto api = Codec<renderer::Api>::read(v);
  if (api) return std::optional<renderer::Api>(*api);
  // Only a string is forgiven. A value of another type that can't be read, such as a number, still
  // fails.
  if (!v.is_string()) return std::unexpected(std::move(api.error()));
  spdlog::warn("settings: {}; no drawing interface chosen", api.error());
  return std::optional<renderer::Api>();
}

}  // namespace skerrydownloadmanager::settings::codec
