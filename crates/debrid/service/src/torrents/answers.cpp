/*
 * Turns three services' differing torrent answers into the shared Status and RemoteFile types. The
 * read functions fill the structs from JSON, and the status functions then interpret the service's
 * word or code. rd_status builds the file list itself when the torrent is ready, while pm_working
 * and ad_status return nothing at that point, since their answers carry no links. ad_flatten makes
 * a flat list out of a nested file tree.
 */
#include <cmath>

#include "jvr_debrid/torrent_answers.hpp"
#include "kiln_i18n/case.hpp"

namespace jvr_debrid::torrents {

answer::Read<RdFile> RdFile::read(const answer::Value& v) {
  return answer::record<RdFile>(v, answer::may("path", &RdFile::path),
                                answer::may("bytes", &RdFile::bytes),
                                answer::may("selected", &RdFile::selected));
}

answer::Read<RdInfo> RdInfo::read(const answer::Value& v) {
  return answer::record<RdInfo>(
      v, answer::may("filename", &RdInfo::filename), answer::may("status", &RdInfo::status),
      answer::may("progress", &RdInfo::progress), answer::may("files", &RdInfo::files),
      answer::may("links", &RdInfo::links));
}

answer::Read<PmTransfer> PmTransfer::read(const answer::Value& v) {
  return answer::record<PmTransfer>(
      v, answer::may("id", &PmTransfer::id), answer::may("name", &PmTransfer::name),
      answer::may("status", &PmTransfer::status), answer::may("progress", &PmTransfer::progress),
      answer::may("message", &PmTransfer::message),
      answer::may("folder_id", &PmTransfer::folder_id),
      answer::may("file_id", &PmTransfer::file_id));
}

answer::Read<AdMagnet> AdMagnet::read(const answer::Value& v) {
  return answer::record<AdMagnet>(
      v, answer::may("filename", &AdMagnet::filename), answer::may("size", &AdMagnet::size),
      answer::may("status", &AdMagnet::status), answer::may("statusCode", &AdMagnet::status_code),
      answer::may("downloaded", &AdMagnet::downloaded));
}

answer::Read<AdNode> AdNode::read(const answer::Value& v) {
  return answer::record<AdNode>(v, answer::may("n", &AdNode::n), answer::may("s", &AdNode::s),
                                answer::may("l", &AdNode::l), answer::may("e", &AdNode::e));
}

// Failure words map to faults, and a word not listed here counts as work in progress, so a stage
// the service adds later keeps the job waiting.
Status rd_status(const RdInfo& info) {
  using F = ServiceFault;
  const std::string& word = info.status;
  if (word == "downloaded") {
    // These point into info.files and hold only while info does.
    std::vector<const RdFile*> selected;
    for (const RdFile& f : info.files)
      if (f.selected == 1) selected.push_back(&f);
    std::vector<RemoteFile> files;
    // Links carry no file names, so they are matched to the selected files by position, which
    // holds only when the counts agree. Three files with two selected and two links pair up; two
    // selected with one link do not.
    if (selected.size() == info.links.size()) {
      for (std::size_t i = 0; i < selected.size(); ++i)
        files.push_back(RemoteFile{selected[i]->path, selected[i]->bytes, info.links[i]});
    } else {
      // With no sure pairing, the path stays empty and the size 0. The job then can't take a file
      // on disk for this one, because a size of 0 never matches there.
      for (const std::string& link : info.links)
        files.push_back(RemoteFile{"", 0, link});
    }
    return Status::Ready{info.filename, std::move(files)};
  }
  if (word == "magnet_error" || word == "dead") return Status::Failed{F::TorrentUnavailable{}};
  if (word == "virus") return Status::Failed{F::FileRefused{}};
  if (word == "error") return Status::Failed{F::ServiceDown{}};
  // The stage is shown to the user, so "in_queue" becomes "in queue".
  std::string stage = word;
  for (char& c : stage)
    if (c == '_') c = ' ';
  // Progress arrives as a percentage here: 37 becomes 0.37.
  return Status::Working{std::move(stage), static_cast<float>(info.progress / 100.0)};
}

// An empty result means the transfer is done, seeding included, and its files can be looked up.
std::optional<Status> pm_working(const PmTransfer& transfer) {
  const std::string& word = transfer.status;
  if (word == "finished" || word == "seeding") return std::nullopt;
  if (word == "error" || word == "banned" || word == "deleted" || word == "timeout") {
    // A missing or empty message falls back to the status word, so the fault always has some text.
    const bool told = transfer.message && !transfer.message->empty();
    return Status::Failed{ServiceFault::Other{told ? *transfer.message : word}};
  }
  // Stays empty when the service gives no figure, which is not the same as 0. The value is passed
  // on as it comes, without a division.
  std::optional<float> progress;
  if (transfer.progress) progress = static_cast<float>(*transfer.progress);
  return Status::Working{word, progress};
}

// Codes 0 to 3 give Working, and 4 gives an empty result, meaning the files can be fetched. Any
// other code is a failure, including ones not listed.
std::optional<Status> ad_status(const AdMagnet& magnet) {
  using F = ServiceFault;
  switch (magnet.status_code) {
    case 0:
    case 1:
    case 2:
    case 3: {
      std::optional<float> progress;
      // A size of 0 leaves progress unknown and avoids dividing by zero. 250 of 1000 bytes gives
      // 0.25.
      if (magnet.size != 0) {
        progress = static_cast<float>(magnet.downloaded) / static_cast<float>(magnet.size);
      }
      return Status::Working{kiln_i18n::unicode_lower(magnet.status), progress};
    }
    case 4:
      return std::nullopt;
    case 11:
      return Status::Failed{F::FileUnavailable{}};
    case 15:
      return Status::Failed{F::TorrentUnavailable{}};
    default:
      // With an empty status text, code 7 reads "error 7".
      return Status::Failed{F::Other{
          magnet.status.empty() ? "error " + std::to_string(magnet.status_code) : magnet.status}};
  }
}

// Walks the tree depth first and appends to out without clearing it. A node with a link becomes a
// file and its children aren't visited; one without a link is treated as a folder. A folder "Show"
// holding "e1.mkv" gives "Show/e1.mkv", and an empty folder gives nothing.
void ad_flatten(const std::vector<AdNode>& nodes, const std::string& prefix,
                std::vector<RemoteFile>& out) {
  for (const AdNode& node : nodes) {
    const std::string path = prefix.empty() ? node.n : prefix + "/" + node.n;
    if (node.l) {
      out.push_back(RemoteFile{path, node.s, *node.l});
    } else {
      ad_flatten(node.e, path, out);
    }
  }
}

}  // namespace jvr_debrid::torrents
