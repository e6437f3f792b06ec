/*
 * Turns one line of JSON into a typed answer record. Each read specialization pairs a shape, which
 * limits what the parser builds, with a fill function that takes the members out of an
 * ObjectReader. A fill doesn't stop at a bad member: the reader keeps the error, and the outcome
 * is settled once the fill has returned. Nested records get a reader of their own, and their error
 * text is handed up to the outer one. The shapes are static and built on first use, so later lines
 * share them.
 */
#include "jvr_ipc/api.hpp"
#include "jvr_ipc/api_keys.hpp"
#include "kiln_json/json_read.hpp"

namespace jvr_ipc::api {

namespace json = kiln_json;

namespace {

using json::ObjectReader;
using json::Shape;
using json::Value;
namespace k = keys;

// A sub-record read on its own reader, so its first error is the one reported.
template <class T, class Fill>
std::expected<T, std::string> record_of(const Value& v, Fill fill) {
  // The fill runs to its end even when a member fails, so the record may hold fallback values by
  // then; result decides between the record and the error.
  ObjectReader r(v);
  T value = fill(r);
  return r.result(std::move(value));
}

// Reads a list member by giving each element to `of`. With `required` false a missing key reads as
// an empty list; a key holding null is not missing and fails the array test.
template <class T, class Of>
std::vector<T> record_list(ObjectReader& r, std::string_view key, bool required, Of of) {
  // Once the reader holds an error the record is lost anyway, so the list isn't converted.
  if (!r.ok()) return {};
  const Value* v = r.find(key);
  if (v == nullptr) {
    if (required) r.fail("missing field `" + std::string(key) + "`");
    return {};
  }
  if (!v->is_array()) {
    r.fail("invalid type: " + json::describe(*v) + ", expected a sequence for field `" +
           std::string(key) + "`");
    return {};
  }
  std::vector<T> out;
  out.reserve(v->size());
  // The first element that can't be read fails the whole record; the elements converted before it
  // are dropped, so no partial list gets out.
  for (const auto& e : *v) {
    auto item = of(e);
    if (!item) {
      r.fail(std::move(item.error()));
      return {};
    }
    out.push_back(std::move(*item));
  }
  return out;
}

// A syntax error comes back as the parser's own text, before the fill has run; errors about
// missing or mistyped members come from the reader afterwards.
template <class T, class Fill>
std::expected<T, std::string> read_line(std::string_view line, const Shape& shape, Fill fill) {
  auto doc = json::parse(line, shape);
  if (!doc) return std::unexpected(std::move(doc.error()));
  return record_of<T>(*doc, fill);
}

std::expected<Skipped, std::string> skipped_of(const Value& v) {
  // Braced initializers run from left to right, so here and in the records below the members are
  // read in the order written.
  return record_of<Skipped>(v, [](ObjectReader& r) {
    return Skipped{.id = r.u64(k::skipped::kId), .why = r.text(k::skipped::kWhy)};
  });
}

std::expected<DownloadInfo, std::string> download_of(const Value& v) {
  return record_of<DownloadInfo>(v, [](ObjectReader& r) {
    // A missing category reads as empty text. The writer leaves the error out unless the
    // download's status is the error one, so its absence is normal and reads as none.
    return DownloadInfo{.id = r.u64(k::download::kId),
                        .file = r.text(k::download::kFile),
                        .url = r.text(k::download::kUrl),
                        .path = r.text(k::download::kPath),
                        .status = r.text(k::download::kStatus),
                        .size = r.opt_u64(k::download::kSize),
                        .downloaded = r.u64(k::download::kDownloaded),
                        .speed = r.u64(k::download::kSpeed),
                        .added = r.opt_text(k::download::kAdded),
                        .category = r.text_or(k::download::kCategory, ""),
                        .error = r.opt_text(k::download::kError)};
  });
}

std::expected<QueueInfo, std::string> queue_of(const Value& v) {
  return record_of<QueueInfo>(v, [](ObjectReader& r) {
    return QueueInfo{.name = r.text(k::queue::kName),
                     .running = r.boolean(k::queue::kRunning),
                     .ids = r.u64_list(k::queue::kIds)};
  });
}

std::expected<TurnOffInfo, std::string> turn_off_of(const Value& v) {
  return record_of<TurnOffInfo>(v, [](ObjectReader& r) {
    return TurnOffInfo{.action = r.text(k::turn_off::kAction),
                       .seconds = r.u64(k::turn_off::kSeconds),
                       .force = r.boolean(k::turn_off::kForce)};
  });
}

std::expected<CategoryInfo, std::string> category_of(const Value& v) {
  return record_of<CategoryInfo>(v, [](ObjectReader& r) {
    return CategoryInfo{.key = r.text(k::category::kKey), .name = r.text(k::category::kName)};
  });
}

std::expected<VideoChoice, std::string> choice_of(const Value& v) {
  return record_of<VideoChoice>(v, [](ObjectReader& r) {
    // Every member has a fallback, since the writer leaves out what is unset: a choice without
    // height, fps or kbps has them as none, and missing original or approx flags read as false.
    return VideoChoice{.label = r.text_or(k::choice::kLabel, ""),
                       .ext = r.text_or(k::choice::kExt, ""),
                       .size = r.opt_u64(k::choice::kSize),
                       .audio = r.boolean_or(k::choice::kAudio, false),
                       .height = r.opt_u32(k::choice::kHeight),
                       .fps = r.opt_u32(k::choice::kFps),
                       .kbps = r.opt_u32(k::choice::kKbps),
                       .original = r.boolean_or(k::choice::kOriginal, false),
                       .codec = r.opt_text(k::choice::kCodec),
                       .range = r.opt_text(k::choice::kRange),
                       .approx = r.boolean_or(k::choice::kApprox, false)};
  });
}

std::expected<VideoNotice, std::string> notice_of(const Value& v) {
  return record_of<VideoNotice>(v, [](ObjectReader& r) {
    return VideoNotice{.text = r.text(k::notice::kText),
                       .link = r.text(k::notice::kLink),
                       .url = r.text(k::notice::kUrl)};
  });
}

// A closed shape of the listed keys, each with an open value.
template <std::size_t N>
Shape only(const std::array<std::string_view, N>& keys) {
  return Shape::only(std::vector<std::string_view>(keys.begin(), keys.end()));
}

// Only the keys read are built; everything else in a line is checked for syntax alone.
const Shape& list_shape() {
  static const Shape shape = [] {
    Shape s{false, {}};
    // A key that the fill reads must also stand in this table, or the parser drops it and the
    // reader finds it missing. A new member of the answer needs both edits.
    s.keys.emplace(k::list::kDownloads, only(k::download::kAll));
    s.keys.emplace(k::list::kSpeed, Shape{});
    s.keys.emplace(k::list::kQueues, only(k::queue::kAll));
    s.keys.emplace(k::list::kCategories, only(k::category::kAll));
    s.keys.emplace(k::list::kFree, Shape{});
    s.keys.emplace(k::list::kTurnOff, only(k::turn_off::kAll));
    return s;
  }();
  return shape;
}

// The same rule as for the list: the keys here and those read for VideoLookupAnswer must stay in
// step. Choices and the notice are closed a second time, to the keys of their own records.
const Shape& video_shape() {
  static const Shape shape = [] {
    Shape s{false, {}};
    s.keys.emplace(k::lookup::kState, Shape{});
    s.keys.emplace(k::lookup::kToken, Shape{});
    s.keys.emplace(k::lookup::kTitle, Shape{});
    s.keys.emplace(k::lookup::kChoices, only(k::choice::kAll));
    s.keys.emplace(k::lookup::kReason, Shape{});
    s.keys.emplace(k::lookup::kMessage, Shape{});
    s.keys.emplace(k::lookup::kNotice, only(k::notice::kAll));
    return s;
  }();
  return shape;
}

}  // namespace

// The error text is required, which is what tells this answer from the others when a line of
// unknown kind is tried against it. The writer omits an empty code, so a missing one reads back as
// empty.
template <>
std::expected<ErrorAnswer, std::string> read<ErrorAnswer>(std::string_view line) {
  static const Shape shape = only(k::error::kAll);
  return read_line<ErrorAnswer>(line, shape, [](ObjectReader& r) {
    return ErrorAnswer{.error = r.text(k::error::kError),
                       .code = r.opt_text(k::error::kCode).value_or("")};
  });
}

// Both lists are required: an act that skipped nothing still has to carry an empty skipped list,
// which is how the writer sends it.
template <>
std::expected<ActAnswer, std::string> read<ActAnswer>(std::string_view line) {
  static const Shape shape = [] {
    Shape s{false, {}};
    s.keys.emplace(k::act::kDone, Shape{});
    s.keys.emplace(k::act::kSkipped, only(k::skipped::kAll));
    return s;
  }();
  return read_line<ActAnswer>(line, shape, [](ObjectReader& r) {
    return ActAnswer{.done = r.u64_list(k::act::kDone),
                     .skipped = record_list<Skipped>(r, k::act::kSkipped, true, skipped_of)};
  });
}

// Only pending is required. That keeps an error answer, which has no such key, from passing as an
// add answer when the client tries the two in turn.
template <>
std::expected<AddAnswer, std::string> read<AddAnswer>(std::string_view line) {
  static const Shape shape = only(k::add::kAll);
  return read_line<AddAnswer>(line, shape, [](ObjectReader& r) {
    return AddAnswer{.id = r.opt_u64(k::add::kId), .pending = r.boolean(k::add::kPending)};
  });
}

template <>
std::expected<ApiAnswer, std::string> read<ApiAnswer>(std::string_view line) {
  static const Shape shape = only(k::api_on::kAll);
  // Read with boolean and not boolean_or, so a line without the key is an error and can't pass for
  // false.
  return read_line<ApiAnswer>(
      line, shape, [](ObjectReader& r) { return ApiAnswer{.api = r.boolean(k::api_on::kApi)}; });
}

template <>
std::expected<PairAnswer, std::string> read<PairAnswer>(std::string_view line) {
  static const Shape shape = only(k::pairing::kAll);
  return read_line<PairAnswer>(line, shape, [](ObjectReader& r) {
    return PairAnswer{.code = r.text(k::pairing::kCode),
                      .minutes = r.u32(k::pairing::kMinutes),
                      .urls = r.text_list(k::pairing::kUrls),
                      .qr = r.text(k::pairing::kQr)};
  });
}

// Downloads and speed are required; queues and categories may be missing and then read as empty
// lists. Turn-off is read after the other members, since it needs a reader of its own.
template <>
std::expected<ListAnswer, std::string> read<ListAnswer>(std::string_view line) {
  return read_line<ListAnswer>(line, list_shape(), [](ObjectReader& r) {
    ListAnswer a{
        .downloads = record_list<DownloadInfo>(r, k::list::kDownloads, true, download_of),
        .speed = r.u64(k::list::kSpeed),
        .queues = record_list<QueueInfo>(r, k::list::kQueues, false, queue_of),
        .categories = record_list<CategoryInfo>(r, k::list::kCategories, false, category_of),
        .free = r.opt_u64(k::list::kFree)};
    // Older programs write no turn-off at all.
    if (const Value* t = r.find(k::list::kTurnOff); r.ok() && t != nullptr && !t->is_null()) {
      // A turn-off that is present but malformed fails the whole answer; one that is missing or
      // null leaves the member unset.
      if (auto turn_off = turn_off_of(*t)) {
        a.turn_off = std::move(*turn_off);
      } else {
        r.fail(std::move(turn_off.error()));
      }
    }
    return a;
  });
}

template <>
std::expected<VideoLookupAnswer, std::string> read<VideoLookupAnswer>(std::string_view line) {
  // State is the only required member. Token and title may be null, and the writer leaves out
  // choices, reason, message and notice when there is nothing to tell.
  return read_line<VideoLookupAnswer>(line, video_shape(), [](ObjectReader& r) {
    VideoLookupAnswer a;
    a.state = r.text(k::lookup::kState);
    a.token = r.opt_text(k::lookup::kToken);
    a.title = r.opt_text(k::lookup::kTitle);
    a.choices = record_list<VideoChoice>(r, k::lookup::kChoices, false, choice_of);
    a.reason = r.opt_text(k::lookup::kReason);
    a.message = r.opt_text(k::lookup::kMessage);
    // The test of r.ok() keeps an earlier error in charge: after a bad state, say, the notice
    // isn't read at all and can't report an error of its own.
    if (const Value* n = r.find(k::lookup::kNotice); r.ok() && n != nullptr && !n->is_null()) {
      if (auto notice = notice_of(*n)) {
        a.notice = std::move(*notice);
      } else {
        r.fail(std::move(notice.error()));
      }
    }
    return a;
  });
}

}  // namespace jvr_ipc::api
