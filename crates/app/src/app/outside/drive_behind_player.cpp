// A Google Drive file whose player the browser saw is downloaded as the file, not as a stream.
#include <array>

#include "jvr_engine/sites/gdrive.hpp"
#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/app/app.hpp"

namespace skerrydownloadmanager::app {
namespace {

// The domains Google's own servers answer a Drive player's requests from.
constexpr std::array<std::string_view, 4> kPlayerDomains = {
    "google.com", "googleapis.com", "googlevideo.com", "googleusercontent.com"};

bool drive_file(std::string_view text) {
  const auto address = jvr_engine::url::Url::parse(text);
  if (!address) return false;
  const auto link = jvr_engine::sites::gdrive::parse(*address);
  return link && link->kind == jvr_engine::sites::gdrive::Kind::File;
}

bool on_player_domain(std::string_view text) {
  const auto address = jvr_engine::url::Url::parse(text);
  if (!address) return false;
  const std::string host = kiln_text::ascii_lower(address->host());
  for (std::string_view domain : kPlayerDomains)
    if (host == domain || (host.size() > domain.size() && host.ends_with(domain) &&
                           host[host.size() - domain.size() - 1] == '.'))
      return true;
  return false;
}

}  // namespace

std::optional<std::string> drive_file_behind_player(const jvr_ipc::Command& command) {
  if (!command.video_page) return std::nullopt;
  if (drive_file(*command.video_page)) return *command.video_page;
  if (on_player_domain(*command.video_page) && command.referer && drive_file(*command.referer))
    return *command.referer;
  return std::nullopt;
}

}  // namespace skerrydownloadmanager::app
