// Asking an account's service how far a cloud torrent has come.
#include "calls.hpp"
#include "jvr_debrid/ids.hpp"
#include "jvr_debrid/realdebrid.hpp"
#include "jvr_debrid/session.hpp"
#include "jvr_debrid/torbox_items.hpp"
#include "jvr_debrid/torrent_answers.hpp"
#include "replies.hpp"

namespace jvr_debrid {
namespace {

using torrents::AdMagnet;
using torrents::AdNode;
using torrents::RemoteFile;
using torrents::Status;
using Answer = std::expected<Status, Fault>;

// The most folder listings of one Premiumize status call.
constexpr int kMostListings = 64;

// Reported right after the selection is sent, before the service has been asked again, hence the
// progress of zero.
Status files_chosen() {
  return Status::Working{"files chosen", 0.0f};
}

// Asking for the status can also change it: a torrent that waits for a file selection gets all its
// files selected here. Without that step it would stay in the waiting state. The next status call
// then reads the state that follows.
asio::awaitable<Answer> rd_status_of(std::shared_ptr<Http> http, std::string token,
                                     std::string id) {
  auto plain = plain_id(id);
  if (!plain) co_return std::unexpected(std::move(plain.error()));
  const auto& base = http->services().real_debrid;
  auto info = co_await http->json<torrents::RdInfo>(
      torrents::with_bearer(http->get(*base.join("torrents/info/" + *plain)), token),
      &realdebrid::fault);
  if (!info) co_return std::unexpected(std::move(info.error()));
  // Every other state is translated from the info answer alone, with no second request.
  if (info->status != "waiting_files_selection") co_return torrents::rd_status(*info);
  auto chosen = co_await http->empty(
      torrents::with_bearer(http->post_form(*base.join("torrents/selectFiles/" + *plain),
                                            torrents::form("files", "all")),
                            token),
      &realdebrid::fault);
  if (!chosen) co_return std::unexpected(std::move(chosen.error()));
  co_return files_chosen();
}

// Takes two calls: the first tells the state, and the file tree is fetched only when ad_status
// returns nothing, which means there is no progress or failure left to report.
asio::awaitable<Answer> ad_status_of(const Http& http, std::string token, std::string id) {
  auto plain = plain_id(id);
  if (!plain) co_return std::unexpected(std::move(plain.error()));
  const auto& base = http.services().alldebrid;
  auto status = co_await torrents::ad_call<torrents::replies::Magnets>(
      http,
      torrents::with_bearer(
          http.post_form(*base.join("v4.1/magnet/status"), torrents::form("id", *plain)), token));
  if (!status) co_return std::unexpected(std::move(status.error()));
  // The service answered but knows no such magnet, which is a fault here and not a Failed status.
  if (status->magnets.magnets.empty())
    co_return std::unexpected(Fault(ServiceFault::FileUnavailable{}));
  const AdMagnet magnet = status->magnets.magnets.front();
  if (auto working = torrents::ad_status(magnet)) co_return std::move(*working);
  // The key is "id[]" here and "id" in the status call. One id is sent, so the first entry of the
  // answer is the one to read.
  auto files = co_await torrents::ad_call<torrents::replies::Files>(
      http,
      torrents::with_bearer(
          http.post_form(*base.join("v4/magnet/files"), torrents::form("id[]", *plain)), token));
  if (!files) co_return std::unexpected(std::move(files.error()));
  if (files->magnets.empty()) co_return std::unexpected(Fault(ServiceFault::FileUnavailable{}));
  const torrents::replies::FilesOf& first = files->magnets.front();
  // The call as a whole can succeed while this magnet has an error of its own, so it is checked
  // before the files are flattened.
  if (first.error)
    co_return std::unexpected(alldebrid::fault_of(first.error->code, first.error->message));
  std::vector<RemoteFile> out;
  // Starts with an empty prefix and collects the files of the nested nodes into one flat list.
  torrents::ad_flatten(first.files, "", out);
  co_return Status(Status::Ready{magnet.filename, std::move(out)});
}

asio::awaitable<std::expected<torrents::replies::PmItem, Fault>> pm_get(const Http& http,
                                                                        std::string token,
                                                                        std::string_view path,
                                                                        std::string id) {
  // The id is pasted into the query text as it stands, so it must pass plain_id first.
  auto plain = plain_id(id);
  if (!plain) co_return std::unexpected(std::move(plain.error()));
  const auto at = http.services().premiumize.join(path)->with_query("id=" + *plain);
  co_return co_await torrents::pm_call<torrents::replies::PmItem>(
      http, torrents::with_bearer(http.get(at), token));
}

// The files below a folder, sub-folders found last walked first, at most 64 listings.
asio::awaitable<std::expected<std::vector<RemoteFile>, Fault>> pm_walk(const Http& http,
                                                                       std::string token,
                                                                       std::string folder) {
  std::vector<RemoteFile> out;
  // Each entry is a folder id with the path that leads to it. The top folder starts with an empty
  // path, so its own name doesn't show up in the results: "S1" holding "a.mkv" gives "S1/a.mkv".
  std::vector<std::pair<std::string, std::string>> stack{{std::move(folder), ""}};
  int listings = 0;
  while (!stack.empty()) {
    // Moved out before the pop destroys the entry. The loop below also pushes to the stack, which
    // could invalidate a reference into it.
    auto [id, prefix] = std::move(stack.back());
    stack.pop_back();
    // The 64th folder is still listed and the 65th ends the walk. What was found so far is
    // returned as a success, so a very large tree can come back incomplete. The limit also ends a
    // walk through folders that contain each other.
    if (++listings > kMostListings) break;
    // Sub-folder ids come from the service's listing, so they are checked just like the first one.
    auto plain = plain_id(id);
    if (!plain) co_return std::unexpected(std::move(plain.error()));
    const auto at = http.services().premiumize.join("folder/list")->with_query("id=" + *plain);
    auto listed = co_await torrents::pm_call<torrents::replies::PmFolder>(
        http, torrents::with_bearer(http.get(at), token));
    if (!listed) co_return std::unexpected(std::move(listed.error()));
    for (torrents::replies::PmItem& entry : listed->content) {
      std::string path = prefix.empty() ? entry.name : prefix + "/" + entry.name;
      if (entry.type == "folder") {
        // Pushed to the end and taken from the end, so the last sub-folder of a listing is walked
        // next.
        stack.emplace_back(std::move(entry.id), std::move(path));
      } else if (!entry.link.empty()) {
        out.push_back(RemoteFile{std::move(path), entry.size, std::move(entry.link)});
      }
    }
  }
  co_return out;
}

// Reads the whole transfer list and looks for the id in it. The id is only compared, never put in
// a URL, so it needs no plain_id check.
asio::awaitable<Answer> pm_status_of(const Http& http, std::string token, std::string id) {
  const auto at = *http.services().premiumize.join("transfer/list");
  auto list = co_await torrents::pm_call<torrents::replies::PmList>(
      http, torrents::with_bearer(http.get(at), token));
  if (!list) co_return std::unexpected(std::move(list.error()));
  const auto it = std::ranges::find(list->transfers, id, &torrents::PmTransfer::id);
  // A transfer that is gone gives a Failed status, not a fault, because the call itself worked.
  // The AllDebrid path returns a fault in the same case.
  if (it == list->transfers.end())
    co_return Status(Status::Failed{ServiceFault::FileUnavailable{}});
  if (auto working = torrents::pm_working(*it)) co_return std::move(*working);
  std::vector<RemoteFile> files;
  // A single file takes precedence over a folder. With neither id the torrent is still Ready, but
  // with an empty file list.
  if (it->file_id) {
    auto item = co_await pm_get(http, token, "item/details", *it->file_id);
    if (!item) co_return std::unexpected(std::move(item.error()));
    files.push_back(RemoteFile{item->name, item->size, item->link});
  } else if (it->folder_id) {
    auto walked = co_await pm_walk(http, token, *it->folder_id);
    if (!walked) co_return std::unexpected(std::move(walked.error()));
    files = std::move(*walked);
  }
  co_return Status(Status::Ready{it->name, std::move(files)});
}

asio::awaitable<Answer> tb_status_of(const Http& http, std::string token, std::uint64_t id) {
  auto item = co_await torbox::item(http, token, id, torbox::Kind::Torrent);
  if (!item) co_return std::unexpected(std::move(item.error()));
  // A value means the item is not ready to be listed, and it is passed on as the answer. Only
  // without one are the files asked for.
  if (auto status = torbox::state(*item)) co_return std::move(*status);
  auto files = co_await torbox::files(http, token, id, item->files, torbox::Kind::Torrent);
  if (!files) co_return std::unexpected(std::move(files.error()));
  co_return Status(Status::Ready{item->name, std::move(*files)});
}

}  // namespace

// Chooses the service's own status function by account kind. Real-Debrid gets its token through
// with_token, which takes a function to call with a token, while the others fetch one token up
// front and use it for all their requests.
asio::awaitable<std::expected<torrents::Status, Fault>> Session::torrent_status(std::string id) {
  const ServiceKind kind = account_.service;
  if (kind == ServiceKind::MegaDebrid) co_return std::unexpected(Fault(Fault::Unsupported{}));
  if (kind == ServiceKind::RealDebrid) {
    auto http = http_;
    std::function<asio::awaitable<Answer>(std::string)> call =
        [http, id](std::string token) -> asio::awaitable<Answer> {
      return rd_status_of(http, std::move(token), id);
    };
    co_return co_await with_token<Status>(std::move(call));
  }
  // Set for TorBox only, and before the token is fetched, so a malformed id fails early.
  std::optional<std::uint64_t> number;
  if (kind == ServiceKind::TorBox) {
    auto n = torbox::torrent_id(id);
    if (!n) co_return std::unexpected(std::move(n.error()));
    number = *n;
  }
  auto token = co_await this->token(std::nullopt);
  if (!token) co_return std::unexpected(std::move(token.error()));
  if (kind == ServiceKind::AllDebrid)
    co_return co_await ad_status_of(*http_, *token, std::move(id));
  if (kind == ServiceKind::Premiumize)
    co_return co_await pm_status_of(*http_, *token, std::move(id));
  // Dereferencing number relies on TorBox being the only kind left at this point. A new kind has
  // to return above, or number would be empty here.
  co_return co_await tb_status_of(*http_, *token, *number);
}

}  // namespace jvr_debrid
