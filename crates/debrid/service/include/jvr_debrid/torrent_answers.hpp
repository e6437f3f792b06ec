#pragma once
// The services' answers about a cloud torrent and their translation into the common records,
// and how a service's file path becomes a path below the item's folder. Include only where an
// answer is read: it brings nlohmann/json with it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "jvr_debrid/answer.hpp"
#include "jvr_debrid/torrents.hpp"
#include "jvr_engine/download/request.hpp"

namespace jvr_debrid::torrents {

struct RdFile {
  std::string path;
  std::uint64_t bytes = 0;
  std::int64_t selected = 0;
  static answer::Read<RdFile> read(const answer::Value& v);
};

struct RdInfo {
  std::string filename;
  std::string status;
  double progress = 0;  // percent
  std::vector<RdFile> files;
  std::vector<std::string> links;
  static answer::Read<RdInfo> read(const answer::Value& v);
};

struct PmTransfer {
  std::string id;
  std::string name;
  std::string status;
  std::optional<double> progress;  // fraction
  std::optional<std::string> message;
  std::optional<std::string> folder_id;
  std::optional<std::string> file_id;
  static answer::Read<PmTransfer> read(const answer::Value& v);
};

struct AdMagnet {
  std::string filename;
  std::uint64_t size = 0;
  std::string status;
  std::int64_t status_code = 0;
  std::uint64_t downloaded = 0;
  static answer::Read<AdMagnet> read(const answer::Value& v);
};

struct AdNode {
  std::string n;
  std::uint64_t s = 0;
  std::optional<std::string> l;
  std::vector<AdNode> e;
  static answer::Read<AdNode> read(const answer::Value& v);
};

// Real-Debrid's state word; "waiting_files_selection" is the caller's.
Status rd_status(const RdInfo& info);
// Premiumize's state word; none once the transfer is finished.
std::optional<Status> pm_working(const PmTransfer& transfer);
// AllDebrid's state number; none once the magnet is ready.
std::optional<Status> ad_status(const AdMagnet& magnet);
// Appends the files of a tree, depth first, their folders' names joined with "/".
void ad_flatten(const std::vector<AdNode>& nodes, const std::string& prefix,
                std::vector<RemoteFile>& out);

// A service's path as a relative path that cannot leave the folder; none when refused.
std::optional<std::filesystem::path> safe_path(std::string_view text);
// The part of a file's service path below the torrent's folder, before safe_path.
std::string relative_of(std::string_view path, std::string_view torrent_name, bool single);
// The engine request of one file: into `file` when given, else named by the engine in `folder`.
jvr_engine::download::Request request(jvr_engine::url::Url url, const std::filesystem::path& file,
                                      const std::filesystem::path& folder);

}  // namespace jvr_debrid::torrents
