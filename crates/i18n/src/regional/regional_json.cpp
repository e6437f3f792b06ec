#include "skerrydownloadmanager/regional/regional_json.hpp"

#include "jvr_ipc/json_read.hpp"

namespace skerrydownloadmanager::regional {
namespace {

namespace json = jvr_ipc::json;

constexpr const char* kKeys[] = {"custom", "order", "clock24", "week_start"};

// Reads one field into the block; `key` names it in the error.
std::expected<void, std::string> read_field(std::size_t index, const nlohmann::json& v,
                                            Regional& r) {
  const std::string key = kKeys[index];
  const auto field = [&](const std::string& e) { return e + " for field `" + key + "`"; };
  switch (index) {
    case 0:
    case 2: {
      const auto b = json::as_bool(v);
      if (!b) return std::unexpected(field(b.error()));
      (index == 0 ? r.custom : r.clock24) = *b;
      return {};
    }
    case 1: {
      const auto text = json::as_text(v);
      if (!text) return std::unexpected(field(text.error()));
      const auto order = order_from(*text);
      if (!order) {
        return std::unexpected(
            field("unknown variant `" + *text + "`, expected one of `dmy`, `mdy`, `ymd`"));
      }
      r.order = *order;
      return {};
    }
    default: {
      const auto n = json::as_u64(v);
      if (!n) return std::unexpected(field(n.error()));
      if (*n > 255) {
        return std::unexpected(
            field("invalid value: integer `" + std::to_string(*n) + "`, expected u8"));
      }
      r.week_start = static_cast<std::uint8_t>(*n);
      return {};
    }
  }
}

}  // namespace

nlohmann::ordered_json to_json(const Regional& block) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["custom"] = block.custom;
  out["order"] = std::string(to_string(block.order));
  out["clock24"] = block.clock24;
  out["week_start"] = block.week_start;
  return out;
}

std::expected<Regional, std::string> from_json(const nlohmann::json& value) {
  const Regional sys = system();
  Regional r{false, sys.order, sys.clock24, sys.week_start};
  if (value.is_array()) {
    if (value.size() > 4) {
      return std::unexpected("invalid length " + std::to_string(value.size()) +
                             ", expected at most 4 elements");
    }
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (auto ok = read_field(i, value[i], r); !ok) return std::unexpected(ok.error());
    }
    return r;
  }
  if (!value.is_object()) {
    return std::unexpected("invalid type: " + json::describe(value) + ", expected struct Regional");
  }
  for (std::size_t i = 0; i < 4; ++i) {
    const auto it = value.find(kKeys[i]);
    if (it == value.end()) continue;
    if (auto ok = read_field(i, *it, r); !ok) return std::unexpected(ok.error());
  }
  return r;
}

}  // namespace skerrydownloadmanager::regional
