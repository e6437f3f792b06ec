/*
 * Turns answer records into lines of JSON and builds the ready-made error and lookup answers. Each
 * public line overload goes through write, where the record's type picks the to_out overload that
 * builds the JSON tree, and the tree is then printed compactly. Some unset members are written as
 * null and others left out, and the fallbacks on the reading side match that choice. The factories
 * at the end only fill in records; they write nothing themselves.
 */
#include "json_write.hpp"
#include "jvr_ipc/api.hpp"
#include "jvr_ipc/api_keys.hpp"
#include "kiln_json/compact.hpp"

namespace jvr_ipc::api {
namespace {

using detail::number_or_null;
using detail::Out;
using detail::text_or_null;
namespace k = keys;

Out to_out(const Skipped& s) {
  Out o = Out::object();
  o[k::skipped::kId] = s.id;
  o[k::skipped::kWhy] = s.why;
  return o;
}

Out to_out(const DownloadInfo& d) {
  Out o = Out::object();
  o[k::download::kId] = d.id;
  o[k::download::kFile] = d.file;
  o[k::download::kUrl] = d.url;
  o[k::download::kPath] = d.path;
  o[k::download::kStatus] = d.status;
  o[k::download::kSize] = number_or_null(d.size);
  o[k::download::kDownloaded] = d.downloaded;
  o[k::download::kSpeed] = d.speed;
  o[k::download::kAdded] = text_or_null(d.added);
  o[k::download::kCategory] = d.category;
  // The text goes out only with the error status: one still held under any other status stays off
  // the wire, and so does an empty one.
  if (d.status == status::kError && d.error && !d.error->empty()) o[k::download::kError] = *d.error;
  return o;
}

Out to_out(const QueueInfo& q) {
  Out o = Out::object();
  o[k::queue::kName] = q.name;
  o[k::queue::kRunning] = q.running;
  o[k::queue::kIds] = q.ids;
  return o;
}

Out to_out(const TurnOffInfo& t) {
  Out o = Out::object();
  o[k::turn_off::kAction] = t.action;
  o[k::turn_off::kSeconds] = t.seconds;
  o[k::turn_off::kForce] = t.force;
  return o;
}

Out to_out(const CategoryInfo& c) {
  Out o = Out::object();
  o[k::category::kKey] = c.key;
  o[k::category::kName] = c.name;
  return o;
}

Out to_out(const VideoChoice& c) {
  Out o = Out::object();
  o[k::choice::kLabel] = c.label;
  o[k::choice::kExt] = c.ext;
  o[k::choice::kSize] = number_or_null(c.size);
  o[k::choice::kAudio] = c.audio;
  // From here on an unset value leaves its key out, where size above is written as null. The two
  // flags are written only when true, since a missing one reads back as false.
  if (c.height) o[k::choice::kHeight] = *c.height;
  if (c.fps) o[k::choice::kFps] = *c.fps;
  if (c.kbps) o[k::choice::kKbps] = *c.kbps;
  if (c.original) o[k::choice::kOriginal] = true;
  if (c.codec) o[k::choice::kCodec] = *c.codec;
  if (c.range) o[k::choice::kRange] = *c.range;
  if (c.approx) o[k::choice::kApprox] = true;
  return o;
}

Out to_out(const VideoNotice& n) {
  Out o = Out::object();
  o[k::notice::kText] = n.text;
  o[k::notice::kLink] = n.link;
  o[k::notice::kUrl] = n.url;
  return o;
}

// The to_out overloads of the elements must stand above this template. Argument-dependent lookup
// doesn't see into the unnamed namespace, so one declared further down would not be found. An
// empty vector gives an empty array, not null.
template <class T>
Out list_out(const std::vector<T>& items) {
  Out a = Out::array();
  for (const auto& item : items)
    a.push_back(to_out(item));
  return a;
}

Out to_out(const ErrorAnswer& a) {
  Out o = Out::object();
  o[k::error::kError] = a.error;
  // An answer without a code, such as the one for an unknown query, has no code key at all.
  if (!a.code.empty()) o[k::error::kCode] = a.code;
  return o;
}

Out to_out(const ActAnswer& a) {
  Out o = Out::object();
  o[k::act::kDone] = a.done;
  o[k::act::kSkipped] = list_out(a.skipped);
  return o;
}

Out to_out(const AddAnswer& a) {
  Out o = Out::object();
  // The id is left out when there is none, but pending is always written, because the reader
  // refuses an add answer without it.
  if (a.id) o[k::add::kId] = *a.id;
  o[k::add::kPending] = a.pending;
  return o;
}

Out to_out(const ApiAnswer& a) {
  Out o = Out::object();
  o[k::api_on::kApi] = a.api;
  return o;
}

Out to_out(const PairAnswer& a) {
  Out o = Out::object();
  o[k::pairing::kCode] = a.code;
  o[k::pairing::kMinutes] = a.minutes;
  o[k::pairing::kUrls] = a.urls;
  o[k::pairing::kQr] = a.qr;
  return o;
}

Out to_out(const ListAnswer& a) {
  Out o = Out::object();
  o[k::list::kDownloads] = list_out(a.downloads);
  o[k::list::kSpeed] = a.speed;
  o[k::list::kQueues] = list_out(a.queues);
  o[k::list::kCategories] = list_out(a.categories);
  o[k::list::kFree] = number_or_null(a.free);
  // Only while a countdown runs, so that the answer of an idle program stays as it was.
  if (a.turn_off) o[k::list::kTurnOff] = to_out(*a.turn_off);
  return o;
}

Out to_out(const VideoLookupAnswer& a) {
  Out o = Out::object();
  o[k::lookup::kState] = a.state;
  o[k::lookup::kToken] = text_or_null(a.token);
  o[k::lookup::kTitle] = text_or_null(a.title);
  // An empty list is left out and reads back as the same empty list.
  if (!a.choices.empty()) o[k::lookup::kChoices] = list_out(a.choices);
  // A reason or message that is set but empty is dropped like an unset one, so the reader sees
  // none in both cases.
  if (a.reason && !a.reason->empty()) o[k::lookup::kReason] = *a.reason;
  if (a.message && !a.message->empty()) o[k::lookup::kMessage] = *a.message;
  if (a.notice) o[k::lookup::kNotice] = to_out(*a.notice);
  return o;
}

// Building sits inside the try too: a failed allocation must not leave the writer. A name or
// message from outside may hold any bytes: the answer stays JSON without a control byte.
template <class T>
std::string write(const T& answer) {
  try {
    return kiln_json::compact(to_out(answer));
  } catch (const std::exception&) {
    // The caller gets an empty string, which can't be mistaken for an answer, since even a record
    // without members prints as a pair of braces.
    return {};
  }
}

// Byte length of the first `chars` characters of UTF-8 text.
std::size_t prefix_bytes(std::string_view s, std::size_t chars) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    bool starts_char = (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
    // The count moves only on bytes that start a character, as && skips the increment for
    // continuation bytes. For "aé" (61 C3 A9) and chars 1, the a raises seen to 1 and C3 then
    // returns 1; with chars 2 the loop ends and the size, 3, is returned.
    if (starts_char && seen++ == chars) return i;
  }
  return s.size();
}

// Puts the text in quotes and escapes quotes, backslashes, tabs and line ends; other bytes pass as
// they are. This is for the wording of a message: the JSON writer escapes the result once more for
// the wire.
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
  // Cuts at a character boundary, so a long message never ends in half a UTF-8 sequence. The
  // resize can only shrink, as prefix_bytes returns at most the text's size.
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
// Shares its code with remote_off, so a receiver that goes by the code sees one case and only the
// sentence tells them apart.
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
