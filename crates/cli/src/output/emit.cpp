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

}  // namespace

void emit(const nlohmann::json& value) {
  // A path that is no UTF-8 still makes a line: its bad bytes become U+FFFD.
  std::string line = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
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
