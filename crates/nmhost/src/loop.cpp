/*
 * Speaks the browser's native messaging framing: a four-byte length, then that many bytes of JSON.
 * The loop reads one frame, turns it into a message, has it answered and writes one reply before
 * it reads the next, so replies keep the order of requests. A bad or oversized message gets a
 * failed reply and the loop goes on; a failed read or write ends it with an error, and the end of
 * input ends it normally.
 */
#include "skerrydownloadmanager_nmhost/loop.hpp"

#include <unistd.h>

#include <cerrno>
#include <thread>
#include <vector>

#include "jvr_browser/capture_rules.hpp"
#include "jvr_browser/extension.hpp"
#include "jvr_platform/io_error.hpp"
#include "skerrydownloadmanager_nmhost/command.hpp"
#include "skerrydownloadmanager_nmhost/delivery.hpp"
#include "skerrydownloadmanager_nmhost/dispatch.hpp"
#include "skerrydownloadmanager_nmhost/message.hpp"
#include "skerrydownloadmanager_nmhost/services.hpp"

namespace skerrydownloadmanager_nmhost {
namespace {

// Size of the stack buffer through which an oversized body is discarded.
constexpr std::size_t kDrainPiece = 8192;

// Bytes read until n arrived or the input ended; an error only for a failed read.
std::expected<std::size_t, std::string> read_up_to(int fd, char* buffer, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = ::read(fd, buffer + got, n - got);
    // A signal interrupted the call before any byte came; this is no failure, so the read is
    // repeated.
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return std::unexpected(jvr_platform::os_error_text(errno));
    // The end of input is reported as a short count, and the caller decides whether that is normal
    // or an error.
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return got;
}

}  // namespace

std::expected<Frame, std::string> read_frame(int fd) {
  unsigned char head[4];
  auto got = read_up_to(fd, reinterpret_cast<char*>(head), sizeof head);
  if (!got) return std::unexpected(got.error());
  // Input that ends before or within the four length bytes counts as the normal end, not as an
  // error.
  if (*got < sizeof head) return InputEnd{};
  // The length is put together low byte first, whatever the machine's own order: bytes 05 01 00 00
  // give 5 + 256 = 261.
  std::uint32_t length =
      static_cast<std::uint32_t>(head[0]) | static_cast<std::uint32_t>(head[1]) << 8 |
      static_cast<std::uint32_t>(head[2]) << 16 | static_cast<std::uint32_t>(head[3]) << 24;
  if (length > kMaxFrame) {
    // Never held in memory: thrown away piece by piece.
    char piece[kDrainPiece];
    // The body must be consumed even though it is unwanted, or the next read_frame would take its
    // bytes for a length.
    for (std::uint32_t left = length; left > 0;) {
      auto part = read_up_to(fd, piece, std::min<std::size_t>(left, sizeof piece));
      if (!part) return std::unexpected(part.error());
      // If the input ends here, the frame is still reported as too large; the following read_frame
      // then finds the end.
      if (*part == 0) break;
      left -= static_cast<std::uint32_t>(*part);
    }
    return TooLarge{length};
  }
  std::string body(length, '\0');
  auto read = read_up_to(fd, body.data(), length);
  if (!read) return std::unexpected(read.error());
  // Once a length was announced, a short body is an error, unlike a short header.
  if (*read < length) return std::unexpected(std::string("failed to fill whole buffer"));
  return body;
}

std::expected<void, std::string> write_message(int fd, std::string_view text) {
  auto n = static_cast<std::uint32_t>(text.size());
  std::string frame;
  frame.reserve(4 + text.size());
  // Low byte first, matching read_frame: a text of 300 bytes (0x12C) starts with 2C 01 00 00.
  for (int shift = 0; shift < 32; shift += 8)
    frame += static_cast<char>((n >> shift) & 0xFF);
  frame.append(text);
  std::string_view rest = frame;
  // A pipe may take only part of the frame, so the rest is offered again until nothing is left.
  while (!rest.empty()) {
    ssize_t put = ::write(fd, rest.data(), rest.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return std::unexpected(jvr_platform::os_error_text(errno));
    if (put == 0) return std::unexpected(std::string("failed to write whole buffer"));
    rest.remove_prefix(static_cast<std::size_t>(put));
  }
  return {};
}

std::expected<void, std::string> serve(int in, int out, const Host& host) {
  for (;;) {
    auto frame = read_frame(in);
    if (!frame) return std::unexpected(frame.error());
    if (std::holds_alternative<InputEnd>(*frame)) return {};
    Reply reply;
    if (auto* big = std::get_if<TooLarge>(&*frame)) {
      reply =
          Reply::failed(why::kTooLarge, "a message of " + std::to_string(big->length) + " bytes");
    } else if (auto message = read_message(std::get<std::string>(*frame)); !message) {
      reply = Reply::failed(why::kRefused, message.error());
    } else {
      std::string who = browser(*message);
      // Done before the answer is worked out, so a message that is later refused still marks the
      // browser as seen; a missing version is passed as empty text.
      jvr_browser::extension::mark_seen(who, message->v.value_or(""));
      // Read afresh for every message: a change saved by the program counts at once.
      auto rules = jvr_browser::capture::CaptureRules::load();
      reply = answer(*message, rules, who, host);
    }
    auto text = encode(reply);
    // An answer that cannot be written as JSON is refused like a bad message; the next goes on.
    if (!text) text = encode(Reply::failed(why::kRefused, text.error()));
    if (!text) return std::unexpected(text.error());
    if (auto w = write_message(out, *text); !w) return w;
  }
}

// The bundle of outside effects handed to answer: delivery, queries, clock, sleep and log. serve
// calls none of them itself, so another Host can replace them without touching the loop.
Host Host::real() {
  Host h;
  h.deliver = [](const jvr_ipc::Command& c) { return delivered(c, Launcher::real()); };
  h.ask = [](const jvr_ipc::Command& c) { return jvr_ipc::exchange(c, kAskReadLimit); };
  h.now = [] { return std::chrono::steady_clock::now(); };
  h.sleep = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
  h.log = [](std::string_view text) { log_line(text); };
  h.allow_foreground = [] {};
  return h;
}

std::expected<void, std::string> serve() {
  return serve(STDIN_FILENO, STDOUT_FILENO, Host::real());
}

}  // namespace skerrydownloadmanager_nmhost
