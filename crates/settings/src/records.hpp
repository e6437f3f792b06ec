/*
 * Declares how the enums and records inside the settings are read from JSON and written to it. An
 * enum supplies a Names table with its stored words and the label for errors; a record or a
 * special case has its own Codec, whose read can fail and whose write can't. These specializations
 * must be seen before a field table uses the types, so the files with such tables include this
 * header first.
 */
#pragma once
// Codecs of the records and enums the settings carry.

#include "codec.hpp"
#include "skerrydownloadmanager/settings/settings.hpp"

namespace skerrydownloadmanager::settings::codec {

template <>
struct Names<jvr_debrid::ServiceKind> {
  static constexpr std::string_view what = "enum ServiceKind";
  static constexpr bool unit_objects = false;
  // These words are the stored form: after a rename, settings already saved hold a word that no
  // longer matches.
  static constexpr std::array<std::string_view, 5> names = {"RealDebrid", "AllDebrid", "Premiumize",
                                                            "TorBox", "MegaDebrid"};
};

template <>
struct Names<renderer::Api> {
  static constexpr std::string_view what = "enum Api";
  static constexpr bool unit_objects = true;
  static constexpr std::array<std::string_view, 4> names = {"opengl", "direct3d", "vulkan",
                                                            "metal"};
};

// An unknown drawing-interface name reads as no choice, so that one stale word does not throw
// away the whole settings record.
template <>
struct Codec<std::optional<renderer::Api>> {
  static Read<std::optional<renderer::Api>> read(const Value& v);
  // No choice is written as null, which read turns back into no choice.
  static Out write(const std::optional<renderer::Api>& o) {
    return o ? Codec<renderer::Api>::write(*o) : Out(nullptr);
  }
};

template <>
struct Names<WindowSystemPick> {
  static constexpr std::string_view what = "enum WindowSystemPick";
  static constexpr bool unit_objects = false;
  static constexpr std::array<std::string_view, 2> names = {"x11", "wayland"};
};

// Names alone can't describe this type, because a custom category also carries an id.
template <>
struct Codec<model::Category> {
  static Read<model::Category> read(const Value& v);
  static Out write(const model::Category& r);
};

template <>
struct Codec<model::BuiltinEdit> {
  static Read<model::BuiltinEdit> read(const Value& v);
  static Out write(const model::BuiltinEdit& r);
};

template <>
struct Codec<model::CustomCategory> {
  static Read<model::CustomCategory> read(const Value& v);
  static Out write(const model::CustomCategory& r);
};

template <>
struct Codec<regional::Regional> {
  static Read<regional::Regional> read(const Value& v);
  static Out write(const regional::Regional& r);
};

template <>
struct Codec<jvr_tools::video::Subs> {
  static Read<jvr_tools::video::Subs> read(const Value& v);
  static Out write(const jvr_tools::video::Subs& r);
};

template <>
struct Codec<app::View> {
  static Read<app::View> read(const Value& v);
  static Out write(const app::View& r);
};

// Settings::merge_changes pairs written accounts by their "id" key; if one lacks it, the whole
// list is merged as a single value.
template <>
struct Codec<DebridAccount> {
  static Read<DebridAccount> read(const Value& v);
  static Out write(const DebridAccount& r);
};

template <>
struct Codec<SiteLogin> {
  static Read<SiteLogin> read(const Value& v);
  static Out write(const SiteLogin& r);
};

// Secret members: opened when read, sealed when written (both as they stand while prepared).
struct SealedSecret {
  // Chosen by name in a field's row, as for proxy_pass: the member is an ordinary string, so its
  // type alone would not bring in the sealing.
  static Read<std::string> read(const Value& v);
  static Out write(const std::string& secret);
};

}  // namespace skerrydownloadmanager::settings::codec
