#include <filesystem>
#include <utility>

#include "jvr_engine/url/url.hpp"
#include "jvr_ipc/api.hpp"
#include "jvr_ipc/command.hpp"
#include "jvr_mcp/server.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/space.hpp"
#include "text.hpp"

namespace jvr_mcp {
namespace {

bool downloadable(std::string_view address) {
  if (address.size() >= 7 && kiln_text::same_ascii(address.substr(0, 7), "magnet:")) {
    return true;
  }
  auto url = jvr_engine::url::Url::parse(address);
  if (!url || url->opaque() || url->host().empty()) return false;
  const std::string& scheme = url->scheme();
  return scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "ftps";
}

// A folder the app can hold against its download folders: a full path that never steps up.
// Whether it lies inside them only the app knows; it refuses the others itself.
bool full_folder(std::string_view folder) {
  const std::filesystem::path path{std::string(kiln_text::trim_unicode(folder))};
  if (!path.is_absolute()) return false;
  return std::ranges::none_of(path, [](const std::filesystem::path& part) { return part == ".."; });
}

// The text when it holds anything besides white space, unchanged.
std::optional<std::string> given(const std::optional<std::string>& value) {
  if (!value || kiln_text::trim_unicode(*value).empty()) return std::nullopt;
  return value;
}

Outcome added(const std::string& address, bool later, const std::string& line) {
  auto answer = jvr_ipc::api::read<jvr_ipc::api::AddAnswer>(line);
  if (!answer || (!answer->id && !answer->pending)) {
    return Outcome::failure("Skerry Download Manager gave an answer this server doesn't know: " +
                            line);
  }
  if (!answer->id) {
    return Outcome::success("Added " + address +
                            ": Skerry Download Manager waits for the torrent's file list from its "
                            "peers. list_downloads shows it once the list has come.");
  }
  const std::string id = std::to_string(*answer->id);
  if (later) {
    return Outcome::success("Added " + address + " to the main queue (not started) as download " +
                            id + ". list_downloads shows it.");
  }
  return Outcome::success("Added " + address + " as download " + id +
                          ". list_downloads shows its status and progress.");
}

}  // namespace

Outcome Server::add_download(const AddArgs& args) const {
  const std::string address(kiln_text::trim_unicode(args.url));
  if (!downloadable(address)) {
    return Outcome::failure(text::quoted(address) +
                            " isn't an address Skerry Download Manager downloads: it takes http, "
                            "https, ftp and ftps addresses and magnet links.");
  }
  jvr_ipc::Command command;
  command.url = address;
  command.dir = given(args.folder);
  command.name = given(args.file_name);
  if (command.dir && !full_folder(*command.dir)) {
    return Outcome::failure(text::quoted(*command.dir) +
                            " isn't a folder Skerry Download Manager saves into: give the full "
                            "path of a folder inside its download folders, or leave folder out.");
  }
  command.later = args.later;
  command.silent = true;
  // An action, so that the app answers with what it added, and only while its automation API
  // is on.
  command.action = std::string(jvr_ipc::action::add);
  Outcome outcome = call(command);
  if (outcome.failed) return outcome;
  return added(address, args.later, outcome.text);
}

}  // namespace jvr_mcp
