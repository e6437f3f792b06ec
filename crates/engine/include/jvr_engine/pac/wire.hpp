#pragma once
// What the engine and the script runner process (skerrydownloadmanager-pac) say to each other.
// The engine writes one request on the runner's standard input and closes it; the runner
// answers on its standard output with messages: a tag byte, a 4-byte big-endian length and the
// payload. Header-only, because the runner is built without the engine library.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace jvr_engine::pac::wire {

// The JavaScript heap of one run.
inline constexpr std::size_t kHeapLimit = 33'554'432;
// Script time of one run; name look-ups do not count against it...
inline constexpr std::chrono::seconds kScriptTime{2};
// ...but a run never lasts longer than this.
inline constexpr std::chrono::seconds kLookupCap{32};
// No field or message may be longer: nothing longer fits in the runner's heap anyway.
inline constexpr std::size_t kMaxPayload = kHeapLimit;

enum class Tag : char {
  LookupStarted = 'R',  // a name look-up began: the script's clock stops
  LookupEnded = 'r',    // ...and ended: the clock runs again
  Answer = 'A',         // the script's answer text; the run is over
  Error = 'E',          // why the run failed; the run is over
};

struct Request {
  std::string script;
  std::string address;  // as given to FindProxyForURL
  std::string host;
  std::string my_ip;  // what myIpAddress() answers

  bool operator==(const Request&) const = default;
};

struct Message {
  Tag tag = Tag::Error;
  std::string payload;

  bool operator==(const Message&) const = default;
};

inline void put_length(std::string& out, std::size_t n) {
  const auto v = static_cast<std::uint32_t>(n);
  out.push_back(static_cast<char>(v >> 24));
  out.push_back(static_cast<char>((v >> 16) & 0xff));
  out.push_back(static_cast<char>((v >> 8) & 0xff));
  out.push_back(static_cast<char>(v & 0xff));
}

inline std::size_t get_length(std::string_view in) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v = (v << 8) | static_cast<unsigned char>(in[i]);
  return v;
}

inline std::string encode(const Request& request) {
  std::string out;
  for (const std::string* field :
       {&request.script, &request.address, &request.host, &request.my_ip}) {
    put_length(out, field->size());
    out += *field;
  }
  return out;
}

// None when the bytes are not exactly one request.
inline std::optional<Request> decode_request(std::string_view in) {
  Request request;
  for (std::string* field : {&request.script, &request.address, &request.host, &request.my_ip}) {
    if (in.size() < 4) return std::nullopt;
    const std::size_t n = get_length(in);
    in.remove_prefix(4);
    if (n > in.size()) return std::nullopt;
    field->assign(in.substr(0, n));
    in.remove_prefix(n);
  }
  if (!in.empty()) return std::nullopt;
  return request;
}

inline std::string encode(Tag tag, std::string_view payload) {
  std::string out(1, static_cast<char>(tag));
  put_length(out, payload.size());
  out += payload;
  return out;
}

// Takes the first whole message off the front of the buffer; none while it is incomplete.
// A message longer than kMaxPayload, or with an unknown tag, sets `bad`.
inline std::optional<Message> take_message(std::string& buffer, bool& bad) {
  if (buffer.size() < 5) return std::nullopt;
  const auto tag = static_cast<Tag>(buffer[0]);
  if (tag != Tag::LookupStarted && tag != Tag::LookupEnded && tag != Tag::Answer &&
      tag != Tag::Error) {
    bad = true;
    return std::nullopt;
  }
  const std::size_t n = get_length(std::string_view(buffer).substr(1));
  if (n > kMaxPayload) {
    bad = true;
    return std::nullopt;
  }
  if (buffer.size() < 5 + n) return std::nullopt;
  Message message{tag, buffer.substr(5, n)};
  buffer.erase(0, 5 + n);
  return message;
}

}  // namespace jvr_engine::pac::wire
