#include "jvr_cli/output/emit.hpp"

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

namespace jvr_cli {
namespace {

void write_whole(std::FILE* stream, std::string_view text) {
  ::flockfile(stream);
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
  ::funlockfile(stream);
}

// U+0080 to U+009F as JSON escapes: a terminal takes some of them for its own controls (U+009B
// starts a sequence as ESC [ does). The text is valid UTF-8 here, so 0xC2 only leads a pair.
std::string without_c1(const std::string& line) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(line.size());
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    const auto next = i + 1 < line.size() ? static_cast<unsigned char>(line[i + 1]) : 0;
    if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
      out += "\\u00";
      out += kHex[next >> 4];
      out += kHex[next & 0xF];
      ++i;
    } else {
      out += line[i];
    }
  }
  return out;
}

}  // namespace

void emit(const nlohmann::json& value) {
  // A path that is no UTF-8 still makes a line: its bad bytes become U+FFFD.
  std::string line =
      without_c1(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  line += '\n';
  write_whole(stdout, line);
}

void print(std::string_view text) {
  write_whole(stdout, text);
}

void print_err(std::string_view text) {
  write_whole(stderr, text);
}

}  // namespace jvr_cli
