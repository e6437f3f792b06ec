// Many addresses at once: list files read off the UI thread, and what the user drops.
#include <algorithm>
#include <array>
#include <system_error>

#include "jvr_engine/download/request_building.hpp"
#include "kiln_i18n/fill.hpp"
#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"

namespace skerrydownloadmanager::app {
namespace {

namespace fs = std::filesystem;

// Written in lower case and without the dot because list_file compares in that form: "Links.TXT"
// gives ".TXT", then ".txt", then "txt", and matches.
constexpr std::array<std::string_view, 5> kListExtensions = {"txt", "ef2", "htm", "html", "csv"};

bool regular_file(const fs::path& path) {
  // With the error code a path that cannot be examined counts as no file instead of throwing;
  // dropped text may be a link and no path at all.
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool list_file(const std::string& item) {
  const fs::path path{item};
  std::string ext = kiln_text::ascii_lower(path.extension().string());
  // The extension alone is not enough: a web address ending in "/list.txt" has it too, but is no
  // file on disk, so it goes on to the link test.
  if (ext.empty() || !regular_file(path)) return false;
  ext.erase(0, 1);
  return std::ranges::find(kListExtensions, ext) != kListExtensions.end();
}

bool link(std::string_view item) {
  auto url = jvr_engine::url::Url::parse(kiln_text::trim_ascii(item));
  return url && jvr_engine::download::supported(*url);
}

bool torrent_source(const std::string& item) {
  const std::string trimmed = kiln_text::ascii_lower(kiln_text::trim_ascii(item));
  if (trimmed.starts_with("magnet:?")) return true;
  return trimmed.ends_with(".torrent") && regular_file(fs::path(item));
}

jvr_ipc::Command url_command(std::string url) {
  jvr_ipc::Command command;
  command.url = std::move(url);
  return command;
}

}  // namespace

void App::import_file(const fs::path& path) {
  work.importing.start(path);
}

void App::poll_imports() {
  work.importing.finished();
  // The whole batch is taken out before the loop, so an answer that arrives while imported() runs
  // lands in a fresh list and not in the one being walked.
  for (auto& [path, read] : std::exchange(work.importing.answered, {}))
    imported(path, read);
}

void App::imported(const fs::path& path, const transfer::ListRead& read) {
  // A message ends the import here: the std::get below throws if the value holds anything but
  // rows.
  if (auto message = transfer::read_message(path, read)) {
    windows.notice = Notice{"Import", std::move(*message)};
    return;
  }
  // Until the link grabber exists the addresses become downloads of the main queue, so that
  // nothing the user imported is lost: none waits for a file information window.
  for (const auto& row : std::get<std::vector<transfer::Imported>>(read.value)) {
    jvr_ipc::Command command = url_command(row.url);
    // This flag works twice: handle_command opens no file information window for the address, and
    // the adding code puts it in a queue, the first one as none is named, instead of starting it.
    command.later = true;
    command.referer = row.referer;
    command.cookies = row.cookie;
    command.user_agent = row.user_agent;
    handle_command(command);
  }
}

// The order of the tests matters: a readable list file is imported, then links are picked out, and
// what is left is tried as a torrent before the user is told that nothing can be downloaded.
// Downloads are added only after everything is sorted.
void App::dropped(const std::vector<std::string>& dropped_items) {
  std::vector<std::string> links;
  std::vector<std::string> leftovers;
  for (const auto& item : dropped_items) {
    if (list_file(item)) {
      import_file(item);
    } else if (link(item)) {
      links.push_back(item);
    } else {
      leftovers.push_back(item);
    }
  }
  // One link or many: each becomes a download as an outside program's address would.
  for (const auto& l : links)
    handle_command(url_command(l));
  for (const auto& item : leftovers) {
    if (torrent_source(item)) {
      handle_command(url_command(item));
    } else {
      // Assigning replaces the notice, so after several unusable items the text names the last
      // one.
      windows.notice =
          Notice{"Skerry Download Manager",
                 kiln_i18n::fill(i18n::t("Nothing to download in {item}: drop links, a "
                                         ".torrent file, or a list of addresses (.txt, "
                                         ".ef2)."),
                                 {{"item", i18n::isolate(item)}})};
    }
  }
}

}  // namespace skerrydownloadmanager::app
