/*
 * Installs the latest gallery-dl release as a single program file below the tools folder. Each
 * step vouches for the next: the signature for the checksum list, the list for the program's
 * digest, and the digest for the bytes passed to put. A missing list, signature, checksum or
 * program ends the work before the program is downloaded. If the recorded copy is not older than
 * the release, it is returned without fetching the list.
 */
#include "install/one_at_a_time.hpp"
#include "install/steps.hpp"
#include "jvr_tools/gallery_install.hpp"
#include "jvr_tools/keys.hpp"
#include "jvr_tools/names.hpp"

namespace jvr_tools::gallery {
namespace {

constexpr std::string_view kGalleryList = "SHA256SUMS";
constexpr std::string_view kGallerySignature = "SHA256SUMS.sig";

asio::awaitable<std::expected<Installed, Error>> install_gallery(
    std::filesystem::path tools, jvr_engine::download::Options options,
    std::shared_ptr<Progress> progress) {
  // Unchecked code is never installed: without the publisher's key nothing is asked.
  if (!gallery_dl_installable()) co_return std::unexpected(Error::NotInstallable{"gallery-dl"});
  const std::string address = codeberg_api() + "/api/v1/repos/mikf/gallery-dl/releases/latest";
  auto made = co_await client(options, address);
  if (!made) co_return std::unexpected(made.error());
  auto body = co_await get_bytes(*made, address, kRecordLimit);
  if (!body) co_return std::unexpected(body.error());
  auto record = parse_release(*body);
  if (!record) co_return std::unexpected(Error::BadRelease{record.error()});
  // "v1.27.0" becomes "1.27.0", the form compared with the recorded version. The view leads into
  // record, so the result is copied into a string of its own.
  std::string_view tag = record->tag_name;
  while (tag.starts_with('v'))
    tag.remove_prefix(1);
  const std::string version(tag);
  if (auto mine = own(tools); mine && !newer(version, mine->version)) co_return *mine;
  const Asset* list = asset_named(record->assets, kGalleryList);
  if (list == nullptr) co_return std::unexpected(Error::Missing{std::string(kGalleryList)});
  const Asset* signature = asset_named(record->assets, kGallerySignature);
  // The signature is required: there is no falling back to the list alone.
  if (signature == nullptr) {
    co_return std::unexpected(Error::Missing{std::string(kGallerySignature)});
  }
  auto text = co_await signed_list(*made, list->browser_download_url,
                                   signature->browser_download_url, signed_by_gallery_dl);
  if (!text) co_return std::unexpected(text.error());
  // One name serves as the entry in the list, the asset to download and the name handed to put, so
  // the three can't drift apart.
  const std::string_view program = platform_names().gallery_dl_program;
  const auto digest = sum_for(*text, program);
  if (!digest) co_return std::unexpected(Error::Missing{"checksum for " + std::string(program)});
  const Asset* asset = asset_named(record->assets, program);
  if (asset == nullptr) co_return std::unexpected(Error::Missing{std::string(program)});
  const auto folder = tools / "gallery-dl";
  if (auto made_folder = make_folder(folder); !made_folder) {
    co_return std::unexpected(made_folder.error());
  }
  // The download's name differs from the program's, so a partial file can't be taken for the
  // installed program.
  const auto download = folder / ("gallery-dl-" + digest_stem(*digest) + ".download");
  auto fetched =
      co_await fetch_verified(asset->browser_download_url, download, *digest, options, progress);
  if (!fetched) co_return std::unexpected(fetched.error());
  // The bytes come back in memory after the check, and put works from them rather than opening the
  // file again.
  auto bytes = take_checked(download, *digest);
  if (!bytes) co_return std::unexpected(bytes.error());
  co_return put(tools, "gallery-dl", version, program, bytes_of(*bytes),
                asset->browser_download_url);
}

}  // namespace

asio::awaitable<std::expected<Installed, Error>> install_latest(
    std::filesystem::path tools, jvr_engine::download::Options options,
    std::shared_ptr<Progress> progress) {
  // The lambda owns copies because install_gallery starts only when the callback is called,
  // possibly after this function has returned.
  return chosen_or_install(tools, Kind::GalleryDl, [tools, options, progress]() {
    return install_gallery(tools, options, progress);
  });
}

}  // namespace jvr_tools::gallery
