/*
 * Builds the JSON records that describe the tools to the assistant, together with the server's
 * instructions. Small field tables go through schema_of to become input schemas, each built once
 * and kept; tool() then joins a schema with the name, description and hints. The names come from
 * the same table that tool_named searches, so a listed name is also one that can be called. The
 * schemas only describe the arguments; reading and checking them happens in the argument readers,
 * so a field changed here must be changed there too.
 */
#include "catalogue.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace jvr_mcp::catalogue {
namespace {

using nlohmann::json;

const char* const kSchemaDialect = "https://json-schema.org/draft/2020-12/schema";

// Sets both the JSON type of a field and whether schema_of lists it as required.
enum class Kind : std::uint8_t { OptionalText, RequiredText, OptionalSize, Ids, Boolean };

// One row of a schema table. The pointers are not owned; the tables here fill them with string
// literals, which live as long as the program.
struct Field {
  const char* key;
  Kind kind;
  const char* description;
};

json type_of(Kind kind) {
  switch (kind) {
    case Kind::OptionalText:
      // The type is a pair of names, so an explicit null is as valid as leaving the field out.
      return {{"type", {"string", "null"}}};
    case Kind::RequiredText:
      return {{"type", "string"}};
    case Kind::OptionalSize:
      return {{"type", {"integer", "null"}}, {"format", "uint"}, {"minimum", 0}};
    case Kind::Ids:
      return {{"type", "array"},
              {"items", {{"type", "integer"}, {"format", "uint64"}, {"minimum", 0}}}};
    case Kind::Boolean:
      return {{"type", "boolean"}, {"default", false}};
  }
  // The switch covers every Kind, so this is reached only with a value outside the enum; it then
  // gives a schema without a type.
  return json::object();
}

// Fills "properties" from the table. The record name serves only the message printed before an
// abort.
json schema_of(const char* record, const std::vector<Field>& fields) {
  json schema = {{"type", "object"}, {"properties", json::object()}};
  for (const auto& field : fields) {
    json property = type_of(field.kind);
    property["description"] = field.description;
    schema["properties"][field.key] = std::move(property);
    // OptionalText, OptionalSize and Boolean stay out of "required": the first two admit null, and
    // Boolean carries a default of false.
    if (field.kind == Kind::RequiredText || field.kind == Kind::Ids) {
      // The first push_back turns the missing entry into an array. With no required field the key
      // never appears, as for ListArgs; for AddArgs it becomes ["url"].
      schema["required"].push_back(field.key);
    }
  }
  schema["$schema"] = kSchemaDialect;
  // The type is set where the schema is created above, so this holds unless that line changes. A
  // mismatch would be a programming error, hence the abort instead of an error result.
  if (schema["type"] != "object") {
    std::fprintf(stderr, "Invalid input schema for %s\n", record);
    std::abort();
  }
  return schema;
}

// The static is built on the first call, and C++ makes that initialisation thread-safe. Later
// calls return the same object.
const json& list_schema() {
  static const json schema = schema_of(
      "ListArgs",
      {{"status", Kind::OptionalText,
        "Only downloads with this status: Queued, Downloading, Stopped, Complete or Error."},
       {"search", Kind::OptionalText,
        "Only downloads whose file name or address contains this text (any case)."},
       {"limit", Kind::OptionalSize, "At most this many, newest first (default 100)."}});
  return schema;
}

const json& add_schema() {
  static const json schema = schema_of(
      "AddArgs",
      {{"url", Kind::RequiredText,
        "The address: http, https, ftp or ftps, or a magnet link (the app then fetches the\n"
        "torrent's file list from its peers and takes every file)."},
       {"folder", Kind::OptionalText,
        "The folder to save it in (default: the app's folder for that kind of file)."},
       {"file_name", Kind::OptionalText,
        "The file name to save it as (default: from the address or the server)."},
       {"later", Kind::Boolean, "true: only add it to the main queue, without starting it now."}});
  return schema;
}

const json& ids_schema() {
  static const json schema =
      schema_of("IdsArgs", {{"ids", Kind::Ids, "Download ids, from list_downloads."}});
  return schema;
}

const json& remove_schema() {
  static const json schema = schema_of(
      "RemoveArgs",
      {{"ids", Kind::Ids,
        "Download ids, from list_downloads. A running download must be paused first."},
       {"delete_files", Kind::Boolean,
        "true: delete the downloaded files from the disk too; false (the default): keep them."}});
  return schema;
}

// The behaviour hints; an empty one is not written.
struct Hints {
  std::optional<bool> read_only;
  std::optional<bool> destructive;
  std::optional<bool> idempotent;
  std::optional<bool> open_world;
};

// Tests whether a hint is set, not whether it is true, so a false hint is still written. For
// list_downloads this gives {"readOnlyHint": true, "openWorldHint": false} and no other keys.
json annotations_of(const Hints& hints) {
  json out = json::object();
  if (hints.read_only) out["readOnlyHint"] = *hints.read_only;
  if (hints.destructive) out["destructiveHint"] = *hints.destructive;
  if (hints.idempotent) out["idempotentHint"] = *hints.idempotent;
  if (hints.open_world) out["openWorldHint"] = *hints.open_world;
  return out;
}

json tool(Tool which, std::string description, const json& schema, const Hints& hints) {
  return {{"name", name_of(which)},
          {"description", std::move(description)},
          {"inputSchema", schema},
          {"annotations", annotations_of(hints)}};
}

// Begins with a space because it is appended straight after the full stop of a description. The
// three tools that act on ids use it.
constexpr const char* kAnswersShape =
    " Answers {\"done\": [ids], \"skipped\": [{\"id\", \"why\"}]}.";

}  // namespace

// The extern declaration in the header gives this constant external linkage; without it a const at
// namespace scope would be private to its source file.
const char* const kInstructions =
    "Controls Skerry Download Manager, the download manager running on this computer. "
    "list_downloads shows its downloads with their ids; pause_downloads, resume_downloads and "
    "remove_downloads act on those ids; add_download adds an address (http, https, ftp, ftps or "
    "a magnet link); start_queue starts the main download queue. Listing and acting on "
    "downloads needs the app's automation API, which the user turns on with "
    "`skerrydownloadmanager-cli api on`. Sizes and speeds are in bytes and bytes per second.";

// Builds a new array on each call, copying the kept schemas into it. start_queue takes no fields,
// so its schema is written in place as an object with empty properties instead of going through
// schema_of.
json tools() {
  // Registered in this order; listed by name.
  std::vector<json> all{
      tool(Tool::list_downloads,
           "Lists Skerry Download Manager's downloads, newest first: id, file, url, path, status "
           "(Queued, Downloading, Stopped, Complete or Error), size and downloaded (bytes; size "
           "null while unknown), speed (bytes per second), when it was added and, for a failed "
           "one, why (error); with the total speed and how many match.",
           list_schema(), {.read_only = true, .open_world = false}),
      tool(Tool::add_download,
           "Adds a download to Skerry Download Manager and starts it (or only queues it, with "
           "later). If the list already has the address, the app asks the user what to do.",
           add_schema(), {.read_only = false, .destructive = false, .open_world = true}),
      tool(Tool::pause_downloads, std::string("Pauses running downloads by id.") + kAnswersShape,
           ids_schema(), {.read_only = false, .destructive = false, .idempotent = true}),
      tool(Tool::resume_downloads,
           std::string("Starts or resumes stopped, queued or failed downloads by id.") +
               kAnswersShape,
           ids_schema(), {.read_only = false, .destructive = false, .idempotent = true}),
      tool(Tool::remove_downloads,
           std::string("Removes downloads from Skerry Download Manager's list by id, keeping "
                       "their files, or deleting them from the disk too with delete_files. A "
                       "running download must be paused first.") +
               kAnswersShape,
           remove_schema(), {.read_only = false, .destructive = true, .idempotent = true}),
      tool(Tool::start_queue, "Starts Skerry Download Manager's main download queue.",
           {{"type", "object"}, {"properties", json::object()}},
           {.read_only = false, .destructive = false, .idempotent = true}),
  };
  // The empty braces stand for the default less-than, applied to each name. The result runs
  // add_download, list_downloads, pause_downloads, remove_downloads, resume_downloads,
  // start_queue, so a position in it is not the number of a Tool.
  std::ranges::sort(all, {}, [](const json& t) { return t["name"].get<std::string>(); });
  return json(all);
}

}  // namespace jvr_mcp::catalogue
