/*
 * Turns the JSON arguments of a tool call into typed argument records. Each public reader hands a
 * fill function to read_args, which runs it over an ObjectReader and then lets that reader choose
 * between the filled record and an error text.
 */
#include "jvr_mcp/args.hpp"

#include <limits>

#include "kiln_json/json_read.hpp"

namespace jvr_mcp {
namespace {

using kiln_json::ObjectReader;
using kiln_json::Value;

// A call without arguments reads like one with an empty object.
template <class T, class Fill>
std::expected<T, std::string> read_args(const Value& arguments, Fill fill) {
  static const Value empty = Value::object();
  // Both choices are const lvalues, so picking one copies no JSON.
  ObjectReader r(arguments.is_null() ? empty : arguments);
  T value = fill(r);
  // fill returns a record even after a field has failed, so the reader has the last word on
  // whether it goes out.
  return r.result(std::move(value));
}

}  // namespace

std::expected<ListArgs, std::string> read_list_args(const Value& arguments) {
  return read_args<ListArgs>(arguments, [](ObjectReader& r) {
    ListArgs args{.status = r.opt_text("status"), .search = r.opt_text("search")};
    if (auto limit = r.opt_u64("limit")) {
      // Matters where size_t is narrower than 64 bits: the cast below would drop the high bits and
      // give a different limit.
      if (*limit > std::numeric_limits<std::size_t>::max()) {
        r.fail("invalid value: integer `" + std::to_string(*limit) +
               "`, expected usize for field `limit`");
      } else {
        args.limit = static_cast<std::size_t>(*limit);
      }
    }
    return args;
  });
}

std::expected<AddArgs, std::string> read_add_args(const Value& arguments) {
  return read_args<AddArgs>(arguments, [](ObjectReader& r) {
    return AddArgs{.url = r.text("url"),
                   .folder = r.opt_text("folder"),
                   .file_name = r.opt_text("file_name"),
                   .later = r.boolean_or("later", false)};
  });
}

std::expected<IdsArgs, std::string> read_ids_args(const Value& arguments) {
  return read_args<IdsArgs>(arguments,
                            [](ObjectReader& r) { return IdsArgs{.ids = r.u64_list("ids")}; });
}

std::expected<RemoveArgs, std::string> read_remove_args(const Value& arguments) {
  return read_args<RemoveArgs>(arguments, [](ObjectReader& r) {
    return RemoveArgs{.ids = r.u64_list("ids"),
                      .delete_files = r.boolean_or("delete_files", false)};
  });
}

}  // namespace jvr_mcp
