#pragma once
// The argument records of the tools, read from a call's "arguments" object.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace jvr_mcp {

struct ListArgs {
  std::optional<std::string> status;
  std::optional<std::string> search;
  std::optional<std::size_t> limit;
  bool operator==(const ListArgs&) const = default;
};

struct AddArgs {
  std::string url;
  std::optional<std::string> folder;
  std::optional<std::string> file_name;
  bool later = false;
  bool operator==(const AddArgs&) const = default;
};

struct IdsArgs {
  std::vector<std::uint64_t> ids;
  bool operator==(const IdsArgs&) const = default;
};

struct RemoveArgs {
  std::vector<std::uint64_t> ids;
  bool delete_files = false;
  bool operator==(const RemoveArgs&) const = default;
};

// Each reader takes the "arguments" value (null when the call had none) and gives the record
// or the reader's description of what is wrong. Members a record does not declare are ignored.
std::expected<ListArgs, std::string> read_list_args(const nlohmann::json& arguments);
std::expected<AddArgs, std::string> read_add_args(const nlohmann::json& arguments);
std::expected<IdsArgs, std::string> read_ids_args(const nlohmann::json& arguments);
std::expected<RemoveArgs, std::string> read_remove_args(const nlohmann::json& arguments);

}  // namespace jvr_mcp
