#include "state_json.hpp"

#include <array>
#include <span>
#include <utility>

#include <nlohmann/json.hpp>

#include "jvr_ipc/json_read.hpp"
#include "kiln_text/hex.hpp"

namespace jvr_engine::state {
namespace {

using jvr_ipc::json::ObjectReader;
using jvr_ipc::json::Value;
using Ordered = nlohmann::ordered_json;

constexpr std::array<std::string_view, 5> kAlgoNames = {"Crc32", "Md5", "Sha1", "Sha256", "Sha512"};

Ordered opt(const std::optional<std::string>& text) {
  return text ? Ordered(*text) : Ordered(nullptr);
}

std::string hex(const std::vector<std::uint8_t>& bytes) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (auto b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0F]);
  }
  return out;
}

// A record may also come as an array of its members in declaration order; it is then read
// like the object with those keys.
std::expected<Value, std::string> as_record(const Value& v, std::span<const std::string_view> keys,
                                            std::string_view what) {
  if (v.is_object()) return v;
  if (!v.is_array()) {
    return std::unexpected("invalid type: " + jvr_ipc::json::describe(v) + ", expected " +
                           std::string(what));
  }
  if (v.size() > keys.size()) {
    return std::unexpected("invalid length " + std::to_string(v.size()) + ", expected " +
                           std::string(what) + " with " + std::to_string(keys.size()) +
                           " elements");
  }
  Value object = Value::object();
  for (std::size_t i = 0; i < v.size(); ++i)
    object[std::string(keys[i])] = v[i];
  return object;
}

// Reads the member `key` of `outer` as a nested record; missing gives none.
template <class T, class Read>
std::optional<T> nested(ObjectReader& outer, std::string_view key,
                        std::span<const std::string_view> keys, std::string_view what, Read read) {
  if (!outer.ok()) return std::nullopt;
  const Value* v = outer.find(key);
  if (v == nullptr) return std::nullopt;
  auto record = as_record(*v, keys, what);
  if (!record) {
    outer.fail(record.error() + " for field `" + std::string(key) + "`");
    return std::nullopt;
  }
  ObjectReader inner(*record);
  T value = read(inner);
  if (!inner.ok()) {
    outer.fail(inner.error() + " in field `" + std::string(key) + "`");
    return std::nullopt;
  }
  return value;
}

constexpr std::array<std::string_view, 3> kValidatorKeys = {"etag", "etag_host", "last_modified"};
constexpr std::array<std::string_view, 3> kSegmentKeys = {"start", "cursor", "end"};
constexpr std::array<std::string_view, 2> kHashKeys = {"algo", "value"};
constexpr std::array<std::string_view, 13> kStateKeys = {
    "version",      "url",       "final_url",   "dest",         "size",
    "validators",   "validator", "segments",    "content_type", "checksum",
    "asked_as_jvr", "final_get", "browser_like"};

Validators read_validators(ObjectReader& r) {
  Validators v;
  v.etag = r.opt_text("etag");
  v.etag_host = r.opt_text("etag_host");
  v.last_modified = r.opt_text("last_modified");
  return v;
}

verify::Hash read_hash(ObjectReader& r) {
  verify::Hash h;
  std::string algo = r.text("algo");
  std::string value = r.text("value");
  if (!r.ok()) return h;
  std::size_t i = 0;
  while (i < kAlgoNames.size() && kAlgoNames[i] != algo)
    ++i;
  if (i == kAlgoNames.size()) {
    r.fail("unknown variant `" + algo +
           "`, expected one of `Crc32`, `Md5`, `Sha1`, `Sha256`, `Sha512` for field `algo`");
    return h;
  }
  h.algo = static_cast<verify::Algo>(i);
  auto bytes = kiln_text::bytes_from_hex(value);
  if (!bytes) {
    r.fail("invalid value: string \"" + value +
           "\", expected hexadecimal digits of even length for field `value`");
    return h;
  }
  h.value = std::move(*bytes);
  return h;
}

std::vector<planner::SavedSegment> read_segments(ObjectReader& r) {
  std::vector<planner::SavedSegment> out;
  if (!r.ok()) return out;
  const Value* list = r.find("segments");
  if (list == nullptr) {
    r.fail("missing field `segments`");
    return out;
  }
  if (!list->is_array()) {
    r.fail("invalid type: " + jvr_ipc::json::describe(*list) +
           ", expected a sequence for field `segments`");
    return out;
  }
  if (list->size() > planner::kMaxSegments) {
    r.fail("more than " + std::to_string(planner::kMaxSegments) + " segments in field `segments`");
    return out;
  }
  out.reserve(list->size());
  for (std::size_t i = 0; i < list->size(); ++i) {
    auto where = [&] { return " in segment " + std::to_string(i) + " of field `segments`"; };
    auto record = as_record((*list)[i], kSegmentKeys, "struct SavedSegment");
    if (!record) {
      r.fail(record.error() + where());
      return out;
    }
    ObjectReader s(*record);
    planner::SavedSegment seg{s.u64("start"), s.u64("cursor"), s.u64("end")};
    if (!s.ok()) {
      r.fail(s.error() + where());
      return out;
    }
    out.push_back(seg);
  }
  return out;
}

url::Url read_url(ObjectReader& r, std::string_view key) {
  std::string text = r.text(key);
  if (!r.ok()) return url::Url();
  auto parsed = url::Url::parse(text);
  if (!parsed) {
    r.fail(url::message(parsed.error()) + " for field `" + std::string(key) + "`");
    return url::Url();
  }
  return *parsed;
}

}  // namespace

std::string encode(const ResumeState& state) {
  Ordered validators = Ordered::object();
  validators["etag"] = opt(state.validators.etag);
  validators["etag_host"] = opt(state.validators.etag_host);
  validators["last_modified"] = opt(state.validators.last_modified);

  Ordered segments = Ordered::array();
  for (const auto& s : state.segments) {
    Ordered seg = Ordered::object();
    seg["start"] = s.start;
    seg["cursor"] = s.cursor;
    seg["end"] = s.end;
    segments.push_back(std::move(seg));
  }

  Ordered checksum = nullptr;
  if (state.checksum) {
    checksum = Ordered::object();
    checksum["algo"] = kAlgoNames[static_cast<std::size_t>(state.checksum->algo)];
    checksum["value"] = hex(state.checksum->value);
  }

  Ordered doc = Ordered::object();
  doc["version"] = state.version;
  doc["url"] = state.url.str();
  doc["final_url"] = state.final_url.str();
  doc["dest"] = state.dest.string();
  doc["size"] = state.size;
  doc["validators"] = std::move(validators);
  doc["segments"] = std::move(segments);
  doc["content_type"] = opt(state.content_type);
  doc["checksum"] = std::move(checksum);
  if (state.asked_as_jvr) doc["asked_as_jvr"] = true;
  if (state.final_get) doc["final_get"] = true;
  if (state.browser_like) doc["browser_like"] = true;
  return doc.dump(2, ' ', false, Ordered::error_handler_t::replace);
}

std::expected<ResumeState, std::string> decode(std::string_view text) {
  auto parsed = jvr_ipc::json::parse(text);
  if (!parsed) return std::unexpected(parsed.error());
  auto record = as_record(*parsed, kStateKeys, "struct ResumeState");
  if (!record) return std::unexpected(record.error());

  ObjectReader r(*record);
  ResumeState s;
  s.version = r.u32("version");
  s.url = read_url(r, "url");
  s.final_url = read_url(r, "final_url");
  s.dest = r.text("dest");
  s.size = r.u64("size");
  s.validators =
      nested<Validators>(r, "validators", kValidatorKeys, "struct Validators", read_validators)
          .value_or(Validators{});
  s.validator = r.opt_text("validator");
  s.segments = read_segments(r);
  s.content_type = r.opt_text("content_type");
  if (const Value* c = r.find("checksum"); c != nullptr && !c->is_null()) {
    s.checksum = nested<verify::Hash>(r, "checksum", kHashKeys, "struct Hash", read_hash);
  }
  s.asked_as_jvr = r.boolean_or("asked_as_jvr", false);
  s.final_get = r.boolean_or("final_get", false);
  s.browser_like = r.boolean_or("browser_like", false);
  if (!r.ok()) return std::unexpected(r.error());

  s.validators.migrate(std::exchange(s.validator, std::nullopt), s.final_url);
  return s;
}

}  // namespace jvr_engine::state
