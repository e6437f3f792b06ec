// The strict JSON reader: the tree form every record and request is read with, and the pull
// reader the list file reads itself with, walked to the end of the text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "jvr_fuzz/input.hpp"
#include "kiln_json/json_read.hpp"
#include "kiln_json/reader.hpp"

namespace {

// Every value of the text through the pull reader, each scalar read as the records read them.
void walk(kiln_json::Reader& reader) {
  switch (reader.peek()) {
    case kiln_json::Kind::Object:
      if (reader.begin_object()) {
        std::string_view key;
        while (reader.next_key(key)) {
          walk(reader);
        }
      }
      return;
    case kiln_json::Kind::Array:
      if (reader.begin_array()) {
        while (reader.next_element()) {
          walk(reader);
        }
      }
      return;
    case kiln_json::Kind::String: {
      std::string text;
      reader.string(text);
      return;
    }
    case kiln_json::Kind::Number: {
      std::string_view number;
      reader.number(number);
      return;
    }
    case kiln_json::Kind::Bool: {
      bool value = false;
      reader.boolean(value);
      return;
    }
    case kiln_json::Kind::Null:
      reader.null();
      return;
    case kiln_json::Kind::Bad:
      reader.skip();
      return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = jvr_fuzz::text_of(data, size);
  if (const auto tree = kiln_json::parse(text)) {
    (void)kiln_json::as_u64(*tree);
    (void)tree->dump();
  }
  const auto closed = kiln_json::Shape::only({{"id", kiln_json::Shape::any()}});
  (void)kiln_json::parse(text, closed);

  kiln_json::Reader walked(text);
  walk(walked);
  (void)walked.at_end();
  (void)walked.where();

  kiln_json::Reader skipped(text);
  std::string_view raw;
  skipped.raw(raw);
  kiln_json::Reader unsigned_read(text);
  std::uint64_t u = 0;
  unsigned_read.u64(u);
  kiln_json::Reader signed_read(text);
  std::int64_t i = 0;
  signed_read.i64(i);
  return 0;
}
