/*
 * Fetches the newest usable FFmpeg release, checks its archive against the release's SHA-256 list
 * and unpacks the programs into a folder named after the version. Control runs one way: release
 * records, checksum list, download, unpacking and, last, the current record, so a failure at an
 * earlier step leaves that record as it was. If the copy that own() reports is not older than the
 * release, the work ends before the list or the archive is fetched. install_latest hands this
 * whole sequence to chosen_or_install as a callback.
 */
#include <algorithm>

#include "archive/archive.hpp"
#include "install/one_at_a_time.hpp"
#include "install/steps.hpp"
#include "jvr_platform/mark_downloaded.hpp"
#include "jvr_tools/ffmpeg.hpp"
#include "jvr_tools/names.hpp"
#include "kiln_text/hex.hpp"

namespace jvr_tools::ffmpeg {
namespace {

constexpr std::string_view kSums = "checksums.sha256";

Error ffmpeg_io(const std::filesystem::path& path, const std::error_code& code) {
  return Error::Io{jvr_platform::IoError::with(code, path.string() + ": " + code.message())};
}

// The release record's own digest, when it gives one in the "sha256:" form: it must agree with
// the list, which nobody signs.
std::expected<void, Error> cross_check(const Asset& build, const Digest& listed) {
  constexpr std::string_view kForm = "sha256:";
  // With no digest, or one in another form, the listed sum stands alone; only a "sha256:" digest
  // can contradict the list.
  if (!build.digest || !build.digest->starts_with(kForm)) return {};
  const auto given =
      kiln_text::bytes_from_hex(std::string_view(*build.digest).substr(kForm.size()));
  // The sizes are compared first because std::equal gets no end for the listed digest: a longer
  // given digest would make it read past that array.
  if (!given || given->size() != listed.size() ||
      !std::equal(given->begin(), given->end(), listed.begin())) {
    return std::unexpected(Error::BadChecksum{});
  }
  return {};
}

asio::awaitable<std::expected<Installed, Error>> install_ffmpeg(
    std::filesystem::path tools, jvr_engine::download::Options options,
    std::shared_ptr<Progress> progress) {
  const std::string service = github_api();
  const std::string address = service + "/repos/BtbN/FFmpeg-Builds/releases?per_page=5";
  auto made = co_await client(options, address);
  if (!made) co_return std::unexpected(made.error());
  auto body = co_await get_bytes(*made, address, kRecordLimit);
  if (!body) co_return std::unexpected(body.error());
  auto releases = parse_releases(*body);
  if (!releases) co_return std::unexpected(Error::BadRelease{releases.error()});
  std::stable_sort(releases->begin(), releases->end(), [](const Release& a, const Release& b) {
    return a.published_at > b.published_at;
  });
  // Both pointers lead into *releases, so that vector must not be sorted, grown or dropped while
  // they are in use. They are set together, so the one null test after the loop covers both.
  const Release* release = nullptr;
  const Asset* build = nullptr;
  for (const Release& candidate : *releases) {
    // A release without the checksum list is passed over even when it has a fitting build, so an
    // older release can win. It also means that the later lookup of the same name finds the list.
    if (asset_named(candidate.assets, kSums) == nullptr) continue;
    if (const Asset* found = best_build(candidate.assets)) {
      release = &candidate;
      build = found;
      break;
    }
  }
  if (build == nullptr) {
    co_return std::unexpected(
        Error::Missing{"LGPL build (" + std::string(platform_names().platform) + ")"});
  }
  const std::string version = version_of(*stable_line(build->name), release->published_at);
  if (auto mine = own(tools); mine && !newer(version, mine->version)) co_return *mine;
  const Asset* sums = asset_named(release->assets, kSums);
  // Nobody signs the list: it and the build come only over https from the release host.
  if (!release_address(sums->browser_download_url, service) ||
      !release_address(build->browser_download_url, service)) {
    co_return std::unexpected(Error::BadRelease{"build outside the release host"});
  }
  auto list = co_await get_bytes(*made, sums->browser_download_url, kRecordLimit);
  if (!list) co_return std::unexpected(list.error());
  const auto digest = sum_for(*list, build->name);
  if (!digest) co_return std::unexpected(Error::Missing{"checksum for " + build->name});
  // Done before the folder is made, so a disagreement leaves nothing on disk.
  if (auto agreed = cross_check(*build, *digest); !agreed)
    co_return std::unexpected(agreed.error());
  const auto folder = tools / "ffmpeg";
  if (auto made_folder = make_folder(folder); !made_folder) {
    co_return std::unexpected(made_folder.error());
  }
  const auto archive =
      folder / ("ffmpeg-" + digest_stem(*digest) + std::string(platform_names().ffmpeg_suffix));
  auto fetched =
      co_await fetch_verified(build->browser_download_url, archive, *digest, options, progress);
  if (!fetched) co_return std::unexpected(fetched.error());
  // The bytes unpacked are the bytes checked, not the file as it may be now.
  auto bytes = take_checked(archive, *digest);
  if (!bytes) co_return std::unexpected(bytes.error());
  auto exe = unpack(bytes_of(*bytes), folder, version, build->browser_download_url);
  if (!exe) co_return std::unexpected(exe.error());
  // Must stay the last step: make_current deletes other version folders, and by now unpack has
  // found the new program on disk.
  co_return make_current(folder, Installed{version, *exe});
}

}  // namespace

std::expected<std::filesystem::path, Error> unpack(std::span<const std::uint8_t> archive,
                                                   const std::filesystem::path& ffmpeg_folder,
                                                   const std::string& version,
                                                   std::string_view source) {
  // The version becomes a folder name below ffmpeg_folder, so it is checked before a path is built
  // from it.
  if (auto checked = check_version(version); !checked) return std::unexpected(checked.error());
  const auto target = ffmpeg_folder / version;
  std::error_code ec;
  std::filesystem::create_directories(target, ec);
  if (ec) return std::unexpected(ffmpeg_io(target, ec));
  auto reader = ArchiveReader::open(archive);
  if (!reader) return std::unexpected(reader.error());
  while (true) {
    auto entry = reader->next();
    if (!entry) return std::unexpected(entry.error());
    if (!*entry) break;
    const ArchiveEntry& e = **entry;
    // Only plain files of a "bin" folder; links and names that climb out are passed over.
    if (!e.safe_name || e.type != ArchiveEntry::Type::File ||
        e.safe_name->parent_path().filename() != "bin") {
      continue;
    }
    // Only the last part of the name is kept, which flattens the tree: "build/bin/ffmpeg" lands at
    // target/"ffmpeg".
    const auto file = target / e.safe_name->filename();
    // Mode 0755 makes the programs executable. A failed write ends the unpacking, while the result
    // of marking the file as downloaded is dropped on purpose.
    if (auto written = reader->write_to(file, 0755); !written) {
      return std::unexpected(written.error());
    }
    (void)jvr_platform::mark_downloaded(file, source);
  }
  // An archive with no matching entry passes through the loop without an error, so the program
  // itself is looked for here.
  const auto exe = target / platform_names().ffmpeg_program;
  if (!std::filesystem::is_regular_file(exe, ec)) {
    return std::unexpected(
        Error::Missing{std::string(platform_names().ffmpeg_program) + " in the build"});
  }
  return exe;
}

asio::awaitable<std::expected<Installed, Error>> install_latest(
    std::filesystem::path tools, jvr_engine::download::Options options,
    std::shared_ptr<Progress> progress) {
  // This is no coroutine: its parameters end as soon as the awaitable is returned, so the lambda
  // holds copies. Captured references would dangle by the time the installer runs.
  return chosen_or_install(tools, Kind::Ffmpeg, [tools, options, progress]() {
    return install_ffmpeg(tools, options, progress);
  });
}

}  // namespace jvr_tools::ffmpeg
