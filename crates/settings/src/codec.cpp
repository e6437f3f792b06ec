/*
 * Builds the error texts that the codecs return as the failed side of a Read. The readers create a
 * message where the bad value is found, and within() then adds the key of each record level as the
 * error travels outwards.
 */
#include "codec.hpp"

namespace skerrydownloadmanager::settings::codec {
namespace {

std::string listed(std::span<const std::string_view> names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The last separator differs: three names read a, b or c, two read a or b, and a single name
    // stands alone.
    if (i > 0) out += i + 1 == names.size() ? " or " : ", ";
    out += "`" + std::string(names[i]) + "`";
  }
  return out;
}

}  // namespace

std::unexpected<std::string> invalid_type(const Value& v, std::string_view expected) {
  return std::unexpected("invalid type: " + kiln_json::describe(v) + ", expected " +
                         std::string(expected));
}

std::unexpected<std::string> invalid_length(std::size_t n, std::string_view expected) {
  return std::unexpected("invalid length " + std::to_string(n) + ", expected " +
                         std::string(expected));
}

std::unexpected<std::string> unknown_variant(std::string_view name,
                                             std::span<const std::string_view> names) {
  return std::unexpected("unknown variant `" + std::string(name) + "`, expected one of " +
                         listed(names));
}

std::unexpected<std::string> unknown_field(std::string_view key,
                                           std::span<const std::string_view> keys) {
  return std::unexpected("unknown field `" + std::string(key) + "`, expected one of " +
                         listed(keys));
}

std::string within(std::string error, std::string_view key) {
  // The innermost key is added first. A bad id inside a list member ends in "for field `id` in
  // `list`", because the second call finds the phrase already there.
  const bool nested = error.find(" for field `") != std::string::npos;
  return std::move(error) + (nested ? " in `" : " for field `") + std::string(key) + "`";
}

}  // namespace skerrydownloadmanager::settings::codec
