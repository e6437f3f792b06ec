#include "jvr_ipc/api.hpp"
#include "jvr_ipc/json_read.hpp"

namespace jvr_ipc::api {
namespace {

using json::ObjectReader;
using json::Shape;
using json::Value;

// A sub-record read on its own reader, so its first error is the one reported.
template <class T, class Fill>
std::expected<T, std::string> record_of(const Value& v, Fill fill) {
  ObjectReader r(v);
  T value = fill(r);
  return r.result(std::move(value));
}

template <class T, class Of>
std::vector<T> record_list(ObjectReader& r, std::string_view key, bool required, Of of) {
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

template <class T, class Fill>
std::expected<T, std::string> read_line(std::string_view line, const Shape& shape, Fill fill) {
  auto doc = json::parse(line, shape);
  if (!doc) return std::unexpected(std::move(doc.error()));
  return record_of<T>(*doc, fill);
}

std::expected<Skipped, std::string> skipped_of(const Value& v) {
  return record_of<Skipped>(
      v, [](ObjectReader& r) { return Skipped{.id = r.u64("id"), .why = r.text("why")}; });
}

std::expected<DownloadInfo, std::string> download_of(const Value& v) {
  return record_of<DownloadInfo>(v, [](ObjectReader& r) {
    return DownloadInfo{.id = r.u64("id"),
                        .file = r.text("file"),
                        .url = r.text("url"),
                        .path = r.text("path"),
                        .status = r.text("status"),
                        .size = r.opt_u64("size"),
                        .downloaded = r.u64("downloaded"),
                        .speed = r.u64("speed"),
                        .added = r.opt_text("added"),
                        .category = r.text_or("category", ""),
                        .error = r.opt_text("error")};
  });
}

std::expected<QueueInfo, std::string> queue_of(const Value& v) {
  return record_of<QueueInfo>(v, [](ObjectReader& r) {
    return QueueInfo{
        .name = r.text("name"), .running = r.boolean("running"), .ids = r.u64_list("ids")};
  });
}

std::expected<CategoryInfo, std::string> category_of(const Value& v) {
  return record_of<CategoryInfo>(v, [](ObjectReader& r) {
    return CategoryInfo{.key = r.text("key"), .name = r.text("name")};
  });
}

std::expected<VideoChoice, std::string> choice_of(const Value& v) {
  return record_of<VideoChoice>(v, [](ObjectReader& r) {
    return VideoChoice{.label = r.text_or("label", ""),
                       .ext = r.text_or("ext", ""),
                       .size = r.opt_u64("size"),
                       .audio = r.boolean_or("audio", false),
                       .height = r.opt_u32("height"),
                       .fps = r.opt_u32("fps"),
                       .kbps = r.opt_u32("kbps"),
                       .original = r.boolean_or("original", false),
                       .codec = r.opt_text("codec"),
                       .range = r.opt_text("range"),
                       .approx = r.boolean_or("approx", false)};
  });
}

std::expected<VideoNotice, std::string> notice_of(const Value& v) {
  return record_of<VideoNotice>(v, [](ObjectReader& r) {
    return VideoNotice{.text = r.text("text"), .link = r.text("link"), .url = r.text("url")};
  });
}

// Only the keys read are built; everything else in a line is checked for syntax alone.
const Shape& list_shape() {
  static const Shape shape = Shape::only({
      {"downloads", Shape::only({"id", "file", "url", "path", "status", "size", "downloaded",
                                 "speed", "added", "category", "error"})},
      {"speed", {}},
      {"queues", Shape::only({"name", "running", "ids"})},
      {"categories", Shape::only({"key", "name"})},
      {"free", {}},
  });
  return shape;
}

const Shape& video_shape() {
  static const Shape shape = Shape::only({
      {"state", {}},
      {"token", {}},
      {"title", {}},
      {"choices", Shape::only({"label", "ext", "size", "audio", "height", "fps", "kbps", "original",
                               "codec", "range", "approx"})},
      {"reason", {}},
      {"message", {}},
      {"notice", Shape::only({"text", "link", "url"})},
  });
  return shape;
}

}  // namespace

template <>
std::expected<ErrorAnswer, std::string> read<ErrorAnswer>(std::string_view line) {
  static const Shape shape = Shape::only({"error", "code"});
  return read_line<ErrorAnswer>(line, shape, [](ObjectReader& r) {
    return ErrorAnswer{.error = r.text("error"), .code = r.opt_text("code").value_or("")};
  });
}

template <>
std::expected<ActAnswer, std::string> read<ActAnswer>(std::string_view line) {
  static const Shape shape = Shape::only({{"done", {}}, {"skipped", Shape::only({"id", "why"})}});
  return read_line<ActAnswer>(line, shape, [](ObjectReader& r) {
    return ActAnswer{.done = r.u64_list("done"),
                     .skipped = record_list<Skipped>(r, "skipped", true, skipped_of)};
  });
}

template <>
std::expected<AddAnswer, std::string> read<AddAnswer>(std::string_view line) {
  static const Shape shape = Shape::only({"id", "pending"});
  return read_line<AddAnswer>(line, shape, [](ObjectReader& r) {
    return AddAnswer{.id = r.opt_u64("id"), .pending = r.boolean("pending")};
  });
}

template <>
std::expected<ApiAnswer, std::string> read<ApiAnswer>(std::string_view line) {
  static const Shape shape = Shape::only({"api"});
  return read_line<ApiAnswer>(line, shape,
                              [](ObjectReader& r) { return ApiAnswer{.api = r.boolean("api")}; });
}

template <>
std::expected<PairAnswer, std::string> read<PairAnswer>(std::string_view line) {
  static const Shape shape = Shape::only({"code", "minutes", "urls", "qr"});
  return read_line<PairAnswer>(line, shape, [](ObjectReader& r) {
    return PairAnswer{.code = r.text("code"),
                      .minutes = r.u32("minutes"),
                      .urls = r.text_list("urls"),
                      .qr = r.text("qr")};
  });
}

template <>
std::expected<ListAnswer, std::string> read<ListAnswer>(std::string_view line) {
  return read_line<ListAnswer>(line, list_shape(), [](ObjectReader& r) {
    return ListAnswer{.downloads = record_list<DownloadInfo>(r, "downloads", true, download_of),
                      .speed = r.u64("speed"),
                      .queues = record_list<QueueInfo>(r, "queues", false, queue_of),
                      .categories = record_list<CategoryInfo>(r, "categories", false, category_of),
                      .free = r.opt_u64("free")};
  });
}

template <>
std::expected<VideoLookupAnswer, std::string> read<VideoLookupAnswer>(std::string_view line) {
  return read_line<VideoLookupAnswer>(line, video_shape(), [](ObjectReader& r) {
    VideoLookupAnswer a;
    a.state = r.text("state");
    a.token = r.opt_text("token");
    a.title = r.opt_text("title");
    a.choices = record_list<VideoChoice>(r, "choices", false, choice_of);
    a.reason = r.opt_text("reason");
    a.message = r.opt_text("message");
    if (const Value* n = r.find("notice"); r.ok() && n != nullptr && !n->is_null()) {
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
