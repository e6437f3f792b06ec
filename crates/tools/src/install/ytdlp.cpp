#include <fstream>
#include <iterator>

#include "install/one_at_a_time.hpp"
#include "jvr_tools/chosen.hpp"
#include "jvr_tools/install.hpp"
#include "jvr_tools/keys.hpp"
#include "jvr_tools/names.hpp"

namespace jvr_tools {
namespace {

constexpr std::string_view kYtdlpList = "SHA2-256SUMS";
constexpr std::string_view kYtdlpSignature = "SHA2-256SUMS.sig";

std::expected<std::string, Error> read_back(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    return std::unexpected(Error::Io{jvr_platform::IoError::with(
        std::make_error_code(std::errc::io_error), "cannot read " + path.string())});
  }
  return bytes;
}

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
  const auto digest = sum_for(*text, archive_name);
  if (!digest) {
    co_return std::unexpected(Error::Missing{"checksum for " + std::string(archive_name)});
  }
  const Asset* archive = asset_named(release->assets, archive_name);
  if (archive == nullptr) co_return std::unexpected(Error::Missing{std::string(archive_name)});
  if (!release_address(archive->browser_download_url, github_api())) {
    co_return std::unexpected(Error::BadRelease{"archive outside the release host"});
  }
  const auto folder = tools / "yt-dlp";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    co_return std::unexpected(
        Error::Io{jvr_platform::IoError::with(ec, folder.string() + ": " + ec.message())});
  }
  const auto download = folder / ("yt-dlp-" + digest_stem(*digest) + ".download");
  auto fetched =
      co_await fetch_verified(archive->browser_download_url, download, *digest, options, progress);
  if (!fetched) co_return std::unexpected(fetched.error());
  auto bytes = read_back(download);
  std::filesystem::remove(download, ec);
  if (!bytes) co_return std::unexpected(bytes.error());
  const std::span<const std::uint8_t> checked(reinterpret_cast<const std::uint8_t*>(bytes->data()),
                                              bytes->size());
  if (sha256_bytes(checked) != *digest) co_return std::unexpected(Error::BadChecksum{});
  co_return put_folder(tools, release->tag_name, checked, archive->browser_download_url);
}

}  // namespace

asio::awaitable<std::expected<Installed, Error>> install_latest(
    std::filesystem::path tools, jvr_engine::download::Options options,
    std::shared_ptr<Progress> progress) {
  if (auto picked = chosen::chosen(tools, Kind::Ytdlp)) co_return *picked;
  const auto folder = tools / "yt-dlp";
  std::function<asio::awaitable<InstallResult>()> run = [tools, options, progress]() {
    return install_ytdlp(tools, options, progress);
  };
  co_return co_await one_at_a_time(folder, std::move(run));
}

}  // namespace jvr_tools
