/*
 * Installs the latest yt-dlp release, going from the release record to the signed checksum list,
 * then to the archive, and last to the folder on disk. Each step needs the one before: the
 * archive's digest comes from the list, and the archive is fetched and checked against that
 * digest. The public entry wraps this in the user's choice and the one-at-a-time queue.
 */
#include "install/one_at_a_time.hpp"
#include "install/steps.hpp"
#include "jvr_tools/install.hpp"
#include "jvr_tools/keys.hpp"
#include "jvr_tools/names.hpp"

namespace jvr_tools {
namespace {

constexpr std::string_view kYtdlpList = "SHA2-256SUMS";
constexpr std::string_view kYtdlpSignature = "SHA2-256SUMS.sig";

// The parameters are taken by value because the coroutine keeps them across its suspensions, when
// the caller's own objects may be gone.
asio::awaitable<std::expected<Installed, Error>> install_ytdlp(
    std::filesystem::path tools, jvr_engine::download::Options options,
    std::shared_ptr<Progress> progress) {
  const std::string address = github_api() + "/repos/yt-dlp/yt-dlp/releases/latest";
  auto made = co_await client(options, address);
  if (!made) co_return std::unexpected(made.error());
  auto body = co_await get_bytes(*made, address, kRecordLimit);
  if (!body) co_return std::unexpected(body.error());
  auto release = parse_release(*body);
  if (!release) co_return std::unexpected(Error::BadRelease{release.error()});
  // Keeps the installed copy when the release is not newer, before the list or archive is fetched.
  // With 2025.10.14 installed and the same tag released, it is returned as it is, unless it is a
  // one-file build, which is replaced by the folder form even at an equal version.
  if (auto mine = own_ytdlp(tools);
      mine && !newer(release->tag_name, mine->version) && !one_file_build(mine->exe)) {
    co_return *mine;
  }
  const Asset* list = asset_named(release->assets, kYtdlpList);
  if (list == nullptr) co_return std::unexpected(Error::Missing{std::string(kYtdlpList)});
  const Asset* signature = asset_named(release->assets, kYtdlpSignature);
  if (signature == nullptr) co_return std::unexpected(Error::Missing{std::string(kYtdlpSignature)});
  auto text = co_await signed_list(*made, list->browser_download_url,
                                   signature->browser_download_url, signed_by_ytdlp);
  if (!text) co_return std::unexpected(text.error());
  const std::string_view archive_name = platform_names().ytdlp_archive;
  // The digest is looked up in the text that signed_list returned, not in the asset's own digest
  // field.
  const auto digest = sum_for(*text, archive_name);
  if (!digest) {
    co_return std::unexpected(Error::Missing{"checksum for " + std::string(archive_name)});
  }
  const Asset* archive = asset_named(release->assets, archive_name);
  if (archive == nullptr) co_return std::unexpected(Error::Missing{std::string(archive_name)});
  // The address comes from the release record, so it is tested before a folder is made or the
  // archive requested.
  if (!release_address(archive->browser_download_url, github_api())) {
    co_return std::unexpected(Error::BadRelease{"archive outside the release host"});
  }
  const auto folder = tools / "yt-dlp";
  if (auto made_folder = make_folder(folder); !made_folder) {
    co_return std::unexpected(made_folder.error());
  }
  // The digest is part of the name, so downloads of different archives do not share a file. A
  // digest starting with bytes 00 11 22 33 44 55 66 77 gives yt-dlp-0011223344556677.download.
  const auto download = folder / ("yt-dlp-" + digest_stem(*digest) + ".download");
  auto fetched =
      co_await fetch_verified(archive->browser_download_url, download, *digest, options, progress);
  if (!fetched) co_return std::unexpected(fetched.error());
  // Reads the file back and hashes it again; from here on the bytes in memory are used and the
  // file is gone.
  auto bytes = take_checked(download, *digest);
  if (!bytes) co_return std::unexpected(bytes.error());
  co_return put_folder(tools, release->tag_name, bytes_of(*bytes), archive->browser_download_url);
}

}  // namespace

asio::awaitable<std::expected<Installed, Error>> install_latest(
    std::filesystem::path tools, jvr_engine::download::Options options,
    std::shared_ptr<Progress> progress) {
  // The lambda is not a coroutine itself: it passes copies of its captures to install_ytdlp, whose
  // frame then no longer depends on the lambda.
  return chosen_or_install(tools, Kind::Ytdlp, [tools, options, progress]() {
    return install_ytdlp(tools, options, progress);
  });
}

}  // namespace jvr_tools
