#include "json_write.hpp"
#include "jvr_ipc/api.hpp"

namespace jvr_ipc::api {
namespace {

using detail::number_or_null;
using detail::Out;
using detail::text_or_null;

Out to_out(const Skipped& s) {
  Out o = Out::object();
  o["id"] = s.id;
  o["why"] = s.why;
  return o;
}

Out to_out(const DownloadInfo& d) {
  Out o = Out::object();
  o["id"] = d.id;
  o["file"] = d.file;
  o["url"] = d.url;
  o["path"] = d.path;
  o["status"] = d.status;
  o["size"] = number_or_null(d.size);
  o["downloaded"] = d.downloaded;
  o["speed"] = d.speed;
  o["added"] = text_or_null(d.added);
  o["category"] = d.category;
  if (d.status == status::kError && d.error && !d.error->empty()) o["error"] = *d.error;
  return o;
}

Out to_out(const QueueInfo& q) {
  Out o = Out::object();
  o["name"] = q.name;
  o["running"] = q.running;
  o["ids"] = q.ids;
  return o;
}

Out to_out(const CategoryInfo& c) {
  Out o = Out::object();
  o["key"] = c.key;
  o["name"] = c.name;
  return o;
}

Out to_out(const VideoChoice& c) {
  Out o = Out::object();
  o["label"] = c.label;
  o["ext"] = c.ext;
  o["size"] = number_or_null(c.size);
  o["audio"] = c.audio;
  if (c.height) o["height"] = *c.height;
  if (c.fps) o["fps"] = *c.fps;
  if (c.kbps) o["kbps"] = *c.kbps;
  if (c.original) o["original"] = true;
  if (c.codec) o["codec"] = *c.codec;
  if (c.range) o["range"] = *c.range;
  if (c.approx) o["approx"] = true;
  return o;
}

Out to_out(const VideoNotice& n) {
  Out o = Out::object();
  o["text"] = n.text;
  o["link"] = n.link;
  o["url"] = n.url;
  return o;
}

template <class T>
Out list_out(const std::vector<T>& items) {
  Out a = Out::array();
  for (const auto& item : items)
    a.push_back(to_out(item));
  return a;
}

Out to_out(const ErrorAnswer& a) {
  Out o = Out::object();
  o["error"] = a.error;
  if (!a.code.empty()) o["code"] = a.code;
  return o;
}

Out to_out(const ActAnswer& a) {
  Out o = Out::object();
  o["done"] = a.done;
  o["skipped"] = list_out(a.skipped);
  return o;
}

Out to_out(const AddAnswer& a) {
  Out o = Out::object();
  if (a.id) o["id"] = *a.id;
  o["pending"] = a.pending;
  return o;
}

Out to_out(const ApiAnswer& a) {
  Out o = Out::object();
  o["api"] = a.api;
  return o;
}

Out to_out(const PairAnswer& a) {
  Out o = Out::object();
  o["code"] = a.code;
  o["minutes"] = a.minutes;
  o["urls"] = a.urls;
  o["qr"] = a.qr;
  return o;
}

Out to_out(const ListAnswer& a) {
  Out o = Out::object();
  o["downloads"] = list_out(a.downloads);
  o["speed"] = a.speed;
  o["queues"] = list_out(a.queues);
  o["categories"] = list_out(a.categories);
  o["free"] = number_or_null(a.free);
  return o;
}

Out to_out(const VideoLookupAnswer& a) {
  Out o = Out::object();
  o["state"] = a.state;
  o["token"] = text_or_null(a.token);
  o["title"] = text_or_null(a.title);
  if (!a.choices.empty()) o["choices"] = list_out(a.choices);
  if (a.reason && !a.reason->empty()) o["reason"] = *a.reason;
  if (a.message && !a.message->empty()) o["message"] = *a.message;
  if (a.notice) o["notice"] = to_out(*a.notice);
  return o;
}

// Building sits inside the try too: a failed allocation must not leave the writer.
template <class T>
std::string write(const T& answer) {
  try {
    return detail::compact(to_out(answer)).value_or(std::string());
  } catch (const std::exception&) {
    return {};
  }
}

// Byte length of the first `chars` characters of UTF-8 text.
std::size_t prefix_bytes(std::string_view s, std::size_t chars) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    bool starts_char = (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
    if (starts_char && seen++ == chars) return i;
  }
  return s.size();
}

std::string quoted(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out += c;
    }
  }
  out += '"';
  return out;
}

}  // namespace

std::string line(const ErrorAnswer& answer) {
  return write(answer);
}
std::string line(const ActAnswer& answer) {
  return write(answer);
}
std::string line(const AddAnswer& answer) {
  return write(answer);
}
std::string line(const ApiAnswer& answer) {
  return write(answer);
}
std::string line(const PairAnswer& answer) {
  return write(answer);
}
std::string line(const ListAnswer& answer) {
  return write(answer);
}
std::string line(const VideoLookupAnswer& answer) {
  return write(answer);
}

VideoLookupAnswer VideoLookupAnswer::of(std::string_view state) {
  VideoLookupAnswer a;
  a.state = state;
  return a;
}

VideoLookupAnswer VideoLookupAnswer::pending(std::string token) {
  VideoLookupAnswer a = of(state::kPending);
  a.token = std::move(token);
  return a;
}

VideoLookupAnswer VideoLookupAnswer::failed(std::string_view reason,
                                            std::optional<std::string> message) {
  VideoLookupAnswer a = of(state::kFailed);
  a.reason = std::string(reason);
  if (message) message->resize(prefix_bytes(*message, kMaxMessageChars));
  a.message = std::move(message);
  return a;
}

ErrorAnswer api_off() {
  return {"the automation API is off (skerrydownloadmanager-cli api on)", "api-off"};
}
ErrorAnswer remote_off() {
  return {"the remote control is off", "remote-off"};
}
ErrorAnswer remote_not_listening() {
  return {"the remote control isn't listening (Options → Remote)", "remote-off"};
}
ErrorAnswer unknown_queue() {
  return {"no such queue", "unknown-queue"};
}
ErrorAnswer unknown_query(std::string_view query) {
  return {"unknown query " + quoted(query), ""};
}
ErrorAnswer unknown_action(std::string_view action) {
  return {"unknown action " + quoted(action), ""};
}

}  // namespace jvr_ipc::api
