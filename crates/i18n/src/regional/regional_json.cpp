/*
 * Converts the regional settings block to and from JSON. One table, kMembers, drives both
 * directions: to_json walks it to write an object, and from_json walks it to read either an object
 * by key or an array by position. Reading starts from the system's values, so whatever the input
 * leaves out follows the system. The first bad value ends the read with an error text, and
 * read_member adds the field's name to it.
 */
#include "skerrydownloadmanager/regional/regional_json.hpp"

#include <array>

#include "kiln_json/json_read.hpp"

namespace skerrydownloadmanager::regional {
namespace {

namespace json = kiln_json;
using Out = nlohmann::ordered_json;
using Done = std::expected<void, std::string>;

Done flag(const nlohmann::json& v, bool& out) {
  const auto b = json::as_bool(v);
  if (!b) return std::unexpected(b.error());
  out = *b;
  return {};
}

// One member of the block: its key, its value as written, and how a value is read (the error
// without the field's name). The table's order is the written order and the array form's.
struct Member {
  std::string_view key;
  Out (*write)(const Regional&);
  Done (*read)(const nlohmann::json&, Regional&);
};

// Reordering these rows changes what each position means in the array form, so blocks saved that
// way would be misread.
constexpr std::array<Member, 4> kMembers = {{
    {"custom", [](const Regional& r) { return Out(r.custom); },
     [](const nlohmann::json& v, Regional& r) { return flag(v, r.custom); }},
    {"order", [](const Regional& r) { return Out(std::string(to_string(r.order))); },
     [](const nlohmann::json& v, Regional& r) -> Done {
       const auto text = json::as_text(v);
       if (!text) return std::unexpected(text.error());
       const auto order = order_from(*text);
       if (!order) {
         return std::unexpected("unknown variant `" + *text +
                                "`, expected one of `dmy`, `mdy`, `ymd`");
       }
       r.order = *order;
       return {};
     }},
    {"clock24", [](const Regional& r) { return Out(r.clock24); },
     [](const nlohmann::json& v, Regional& r) { return flag(v, r.clock24); }},
    {"week_start", [](const Regional& r) { return Out(r.week_start); },
     [](const nlohmann::json& v, Regional& r) -> Done {
       const auto n = json::as_u64(v);
       if (!n) return std::unexpected(n.error());
       // Checked before the cast, which would turn 256 into 0. Values from 7 to 255 pass here and
       // are limited to 6 only when the effective formats are worked out.
       if (*n > 255) {
         return std::unexpected("invalid value: integer `" + std::to_string(*n) + "`, expected u8");
       }
       r.week_start = static_cast<std::uint8_t>(*n);
       return {};
     }},
}};

Done read_member(const Member& m, const nlohmann::json& v, Regional& r) {
  // The readers don't know their key, so it is appended here, as in "... expected u8 for field
  // `week_start`".
  if (auto ok = m.read(v, r); !ok) {
    return std::unexpected(ok.error() + " for field `" + std::string(m.key) + "`");
  }
  return {};
}

}  // namespace

nlohmann::ordered_json to_json(const Regional& block) {
  Out out = Out::object();
  for (const auto& m : kMembers)
    out[m.key] = m.write(block);
  return out;
}

std::expected<Regional, std::string> from_json(const nlohmann::json& value) {
  const Regional sys = system();
  // custom starts as false, so a block that doesn't mention it follows the system.
  Regional r{false, sys.order, sys.clock24, sys.week_start};
  if (value.is_array()) {
    // A shorter array is accepted and leaves the later members at the system's values. A longer
    // one is refused, which also keeps the index into kMembers in range.
    if (value.size() > kMembers.size()) {
      return std::unexpected("invalid length " + std::to_string(value.size()) +
                             ", expected at most " + std::to_string(kMembers.size()) + " elements");
    }
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (auto ok = read_member(kMembers[i], value[i], r); !ok) return std::unexpected(ok.error());
    }
    return r;
  }
  if (!value.is_object()) {
    return std::unexpected("invalid type: " + json::describe(value) + ", expected struct Regional");
  }
  for (const auto& m : kMembers) {
    // The look-up goes from the table to the object, so unknown keys are ignored without an error.
    const auto it = value.find(m.key);
    if (it == value.end()) continue;
    if (auto ok = read_member(m, *it, r); !ok) return std::unexpected(ok.error());
  }
  return r;
}

}  // namespace skerrydownloadmanager::regional
