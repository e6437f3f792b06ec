#pragma once
// Verified installs of the helper programs from their publishers' releases: a checksum list
// whose OpenPGP signature verifies against the publisher's key, a download through the transfer
// engine checked against that list, and the checked bytes unpacked into a version folder.
// Include only in asynchronous code: this header brings Asio with it.

#include <array>
#include <asio/awaitable.hpp>
#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_engine/download/options.hpp"
#include "jvr_engine/download/proxy.hpp"
#include "jvr_engine/http/client.hpp"
#include "jvr_tools/error.hpp"
#include "jvr_tools/installed.hpp"

namespace jvr_tools {

struct Asset {
  std::string name;
  std::string browser_download_url;
  // "sha256:" and 64 hex digits, where the service gives one.
  std::optional<std::string> digest;
};

struct Release {
  std::string tag_name;
  std::vector<Asset> assets;
  // When it was published (ISO 8601); the ffmpeg builds' release lists need it.
  std::string published_at;
};

// One release record, or the array of them that a release list is; the reader's message when
// the text is not one.
std::expected<Release, std::string> parse_release(std::string_view text);
std::expected<std::vector<Release>, std::string> parse_releases(std::string_view text);

// The first asset of that exact name.
const Asset* asset_named(const std::vector<Asset>& assets, std::string_view name);

// Bytes received and total bytes (0 while unknown) of the download under way.
struct Progress {
  std::atomic<std::uint64_t> received{0};
  std::atomic<std::uint64_t> total{0};
};

using Digest = std::array<std::uint8_t, 32>;
using Client = std::shared_ptr<jvr_engine::http::Client>;
using ListCheck =
    std::function<bool(std::span<const std::uint8_t> list, std::span<const std::uint8_t> sig)>;

// Most bytes of a release record or checksum list, and of a signature.
inline constexpr std::size_t kRecordLimit = 1 << 20;
inline constexpr std::size_t kSignatureLimit = 64 << 10;

// The engine's options for helper downloads: the program's own agent, one stream, the proxy.
jvr_engine::download::Options net(jvr_engine::download::Proxy proxy);

// The release services' addresses; a test build's hook may stand in for their scheme and host.
std::string github_api();
std::string codeberg_api();
// Whether an address may carry a release file: https only, on the release service's host.
bool release_address(std::string_view address, std::string_view service);

asio::awaitable<std::expected<Client, Error>> client(jvr_engine::download::Options options,
                                                     std::string address);
// One GET, redirects followed over https only; more than `limit` bytes gives BadRelease.
asio::awaitable<std::expected<std::string, Error>> get_bytes(Client client, std::string address,
                                                             std::size_t limit = kRecordLimit);
// The list, when the signature over it passes the check.
asio::awaitable<std::expected<std::string, Error>> signed_list(Client client, std::string list,
                                                               std::string signature,
                                                               ListCheck check);
std::optional<Digest> sum_for(std::string_view list, std::string_view name);
std::expected<Digest, Error> sha256_of(const std::filesystem::path& path);
Digest sha256_bytes(std::span<const std::uint8_t> bytes);
// Whether version text `a` is newer than `b`, part by part.
bool newer(std::string_view a, std::string_view b);
// The first 8 bytes of the digest in 16 lower-case hex digits.
std::string digest_stem(const Digest& digest);

// Downloads the address to `destination` with the engine, which checks the digest; a download
// left by an earlier attempt at the same address resumes.
asio::awaitable<std::expected<void, Error>> fetch_verified(std::string address,
                                                           std::filesystem::path destination,
                                                           Digest digest,
                                                           jvr_engine::download::Options options,
                                                           std::shared_ptr<Progress> progress);

// Checks a version text for use as a folder name.
std::expected<void, Error> check_version(std::string_view version);
// Writes one program file to `<tools>/<program>/<version>/<file name>`, marks it and makes it
// current.
std::expected<Installed, Error> put(const std::filesystem::path& tools, std::string_view program,
                                    const std::string& version, std::string_view file_name,
                                    std::span<const std::uint8_t> bytes, std::string_view source);
// Unpacks yt-dlp's folder build into a new version folder and makes it current.
std::expected<Installed, Error> put_folder(const std::filesystem::path& tools,
                                           const std::string& version,
                                           std::span<const std::uint8_t> bytes,
                                           std::string_view source);

// yt-dlp: the user's choice, the own copy when it is current, else the newest release.
asio::awaitable<std::expected<Installed, Error>> install_latest(
    std::filesystem::path tools, jvr_engine::download::Options options,
    std::shared_ptr<Progress> progress = nullptr);

// Whether this build reads the test hooks (JVR_TEST_HOOKS).
bool test_hooks_built();

}  // namespace jvr_tools
