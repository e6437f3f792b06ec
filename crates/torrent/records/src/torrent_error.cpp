#include "jvr_torrent/torrent_error.hpp"

namespace jvr_torrent {

namespace {

template <class... F>
struct ErrorVisit : F... {
  using F::operator()...;
};
// clang before 17 deduces no aggregate's arguments without a guide.
template <class... F>
ErrorVisit(F...) -> ErrorVisit<F...>;

constexpr char kHexDigits[] = "0123456789abcdef";

void append_escape(std::string& out, std::string_view prefix, unsigned char byte,
                   std::string_view suffix) {
  out += prefix;
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 0xF];
  out += suffix;
}

}  // namespace

std::string shown(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const std::size_t length = byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : byte >= 0xc0 ? 2 : 1;
    bool whole = length > 1 && i + length <= text.size();
    for (std::size_t k = 1; whole && k < length; ++k)
      whole = (static_cast<unsigned char>(text[i + k]) & 0xc0) == 0x80;
    if (whole) {
      const auto second = static_cast<unsigned char>(text[i + 1]);
      if (byte == 0xc2 && second <= 0x9f) {
        // U+0080 to U+009F: the C1 controls, CSI among them.
        append_escape(out, "\\u{", second, "}");
      } else {
        out.append(text.substr(i, length));
      }
      i += length;
      continue;
    }
    // A stray byte of 0x80 to 0x9F is a C1 control to a terminal that reads eight-bit codes.
    if (byte < 0x20 || byte == 0x7f || (byte >= 0x80 && byte <= 0x9f)) {
      append_escape(out, "\\x", byte, "");
    } else {
      out += text[i];
    }
    ++i;
  }
  return out;
}

std::string TorrentError::text() const {
  return std::visit(
      ErrorVisit{
          [](const NotATorrent&) -> std::string {
            return "this is not a magnet link or a .torrent file";
          },
          [](const UnsafeName& u) -> std::string {
            return "this torrent has a file name that isn't safe to write here: " + shown(u.path) +
                   " (" + std::string(u.why) + ")";
          },
          [](const MetadataTimeout&) -> std::string {
            return "no peer sent the torrent's file list in time";
          },
          [](const Unknown&) -> std::string { return "this torrent is not in the list"; },
          [](const Engine& e) { return e.text; },
      },
      value_);
}

std::string TorrentError::debug() const {
  return std::visit(ErrorVisit{
                        [](const NotATorrent&) -> std::string { return "NotATorrent"; },
                        [](const UnsafeName& u) -> std::string {
                          return "UnsafeName { path: \"" + u.path + "\", why: \"" +
                                 std::string(u.why) + "\" }";
                        },
                        [](const MetadataTimeout&) -> std::string { return "MetadataTimeout"; },
                        [](const Unknown&) -> std::string { return "Unknown"; },
                        [](const Engine& e) { return "Engine(\"" + e.text + "\")"; },
                    },
                    value_);
}

TorrentError engine(std::string_view text) {
  return TorrentError::Engine{std::string(text)};
}

}  // namespace jvr_torrent
