// The verified download of a release file that the update feed names.
#include <utility>

#include "install/steps.hpp"
#include "jvr_engine/url/url.hpp"
#include "jvr_platform/mark_downloaded.hpp"
#include "jvr_tools/update.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/hex.hpp"

namespace jvr_tools::update {
namespace {

// Bars the colon as well as separators, because on Windows it can name a drive or a file's
// alternate stream.
bool plain_file_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\:") == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

}  // namespace

// Checks the address, digest and name before anything is fetched, then downloads under a temporary
// name and renames. Each failure comes back as an Error.
asio::awaitable<std::expected<std::filesystem::path, Error>> fetch_feed_file(
    jvr_engine::download::Options options, std::string address, std::string feed_host,
    std::string name, std::string sha256, std::filesystem::path folder,
    std::shared_ptr<Progress> progress) {
  const auto parsed = jvr_engine::url::Url::parse(address);
  if (!parsed)
    co_return std::unexpected(Error::BadRelease{jvr_engine::url::message(parsed.error())});
  // The feed vouches for the file only on its own server, and only over https.
  if (feed_host.empty() || parsed->host_name() != feed_host ||
      !safe_scheme(parsed->scheme(), parsed->host_name())) {
    co_return std::unexpected(Error::BadRelease{address + " is not on the update feed's server"});
  }
  const auto bytes = kiln_text::bytes_from_hex(kiln_text::trim_ascii(sha256));
  // A SHA-256 is 32 bytes, or 64 hex digits. The copy below relies on this length to stay inside
  // the digest.
  if (!bytes || bytes->size() != 32)
    co_return std::unexpected(Error::BadRelease{"no SHA-256 for " + name});
  Digest digest{};
  std::copy(bytes->begin(), bytes->end(), digest.begin());
  if (auto made = make_folder(folder); !made) co_return std::unexpected(made.error());
  if (!plain_file_name(name)) co_return std::unexpected(Error::BadRelease{name});
  const std::filesystem::path final_path = folder / name;
  // The final name appears only after verification succeeds. Both paths share a folder, so the
  // rename needs no copy.
  const std::filesystem::path download = folder / (name + ".download");
  auto fetched =
      co_await fetch_verified(address, download, digest, std::move(options), std::move(progress));
  if (!fetched) co_return std::unexpected(fetched.error());
  std::error_code ec;
  std::filesystem::rename(download, final_path, ec);
  if (ec) {
    co_return std::unexpected(
        Error::Io{jvr_platform::IoError::with(ec, final_path.string() + ": " + ec.message())});
  }
  (void)jvr_platform::mark_downloaded(final_path, address);
  // The result of marking is dropped, so a file that could not be marked is still returned.
  co_return final_path;
}

}  // namespace jvr_tools::update
