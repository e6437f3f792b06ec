#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "external.hpp"
#include "jvr_crash/logs/logs.hpp"
#include "jvr_extract/extract.hpp"
#include "jvr_extract/mossbrook.hpp"
#include "jvr_extract/safe.hpp"
#include "jvr_extract/volumes.hpp"
#include "kiln_os/regular_file.hpp"
#include "kiln_os/unique_fd.hpp"
#include "kiln_text/ascii.hpp"
#include "single.hpp"
#include "tar_fmt.hpp"
#include "volume_error.hpp"
#include "zip_fmt/zip_fmt.hpp"

namespace jvr_extract {
namespace {

constexpr std::size_t kHeadSize = 512;

bool starts(std::span<const std::byte> head, std::string_view magic, std::size_t at = 0) {
  return head.size() >= at + magic.size() &&
         std::memcmp(head.data() + at, magic.data(), magic.size()) == 0;
}

bool ends(std::string_view name, std::string_view suffix) {
  return name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
}

std::string file_name(const std::filesystem::path& path) {
  return path.filename().native();
}

// Proves that every volume of a numbered set is there before an outside program reads it; the
// number of volumes found, 0 for an archive that is no numbered set.
Result<std::uint32_t> check_volumes(const std::filesystem::path& archive) {
  auto key = volumes::volume_key(file_name(archive));
  if (!key || key->naming != volumes::Naming::Numbered) return 0;
  auto opened = volumes::MultiFile::open(archive);
  if (!opened) return std::unexpected(volume_open_error(opened.error()));
  return static_cast<std::uint32_t>(opened->volume_count());
}

Result<void> read_archive(const std::filesystem::path& archive, Kind kind, const Policy& policy,
                          safe::Writer& writer) {
  switch (kind) {
    case Kind::Zip:
      return zip_fmt::extract(archive, writer, policy.password);
    case Kind::Tar:
    case Kind::TarGz:
    case Kind::TarXz:
      return tar_fmt::extract(archive, kind, writer);
    case Kind::Gz:
    case Kind::Xz:
      return single::extract(archive, kind, writer);
    case Kind::SevenZip:
    case Kind::Rar:
      break;
  }
  auto found = check_volumes(archive);
  if (!found) return std::unexpected(std::move(found.error()));
  if (!policy.seven_zip) return std::unexpected(Error::NoSevenZip{});
  auto read = external::extract(*policy.seven_zip, archive, writer, policy.password);
  // A set whose volumes are all there up to one that 7-Zip finds the archive ending before
  // lacks the next one.
  if (!read && *found > 0) {
    if (const auto* missing = read.error().get<Error::VolumeMissing>();
        missing && missing->number == 0) {
      return std::unexpected(Error::VolumeMissing{*found + 1});
    }
  }
  return read;
}

}  // namespace

std::optional<Kind> from_head(std::span<const std::byte> head, std::string_view lower_name) {
  using namespace std::string_view_literals;
  if (starts(head, "PK\x03\x04"sv) || starts(head, "PK\x05\x06"sv)) return Kind::Zip;
  if (starts(head, "7z\xBC\xAF\x27\x1C"sv)) return Kind::SevenZip;
  if (starts(head, "Rar!\x1A\x07"sv)) return Kind::Rar;
  if (starts(head, "\x1F\x8B"sv)) {
    return ends(lower_name, ".tar.gz") || ends(lower_name, ".tgz") ? Kind::TarGz : Kind::Gz;
  }
  if (starts(head,
             "\xFD"
             "7zXZ\x00"sv)) {
    return ends(lower_name, ".tar.xz") || ends(lower_name, ".txz") ? Kind::TarXz : Kind::Xz;
  }
  if (starts(head, "ustar"sv, 257)) return Kind::Tar;
  return std::nullopt;
}

namespace {

// The last part of an Info-ZIP split set ("a.zip" after "a.z01", "a.z02"...), which the ZIP
// reader refuses and 7-Zip reads: true when every part its end record declares is beside it.
// A ZIP declaring parts of which none is there is no set but a damaged ZIP.
Result<bool> split_zip(const std::filesystem::path& archive, std::string_view lower_name) {
  if (!ends(lower_name, ".zip")) return false;
  const std::uint32_t parts = volumes::parts_before(archive).value_or(0);
  std::optional<std::uint32_t> missing;
  bool any = false;
  for (std::uint32_t n = 1; n <= parts; ++n) {
    struct stat st {};
    if (::stat(volumes::info_zip_part(archive, n).c_str(), &st) == 0) {
      any = true;
    } else if (errno != ENOENT) {
      return io_failure(kiln_os::IoError::last_os_error());
    } else if (!missing) {
      missing = n;
    }
  }
  if (any && missing) return std::unexpected(Error::VolumeMissing{*missing});
  return any;
}

}  // namespace

Result<Kind> detect(const std::filesystem::path& archive) {
  auto opened = kiln_os::open_regular(archive);
  if (!opened) return io_failure(std::move(opened.error()));
  kiln_os::UniqueFd file = std::move(opened->fd);
  const int fd = file.get();
  std::array<std::byte, kHeadSize> head{};
  std::size_t n = 0;
  while (n < head.size()) {
    const ssize_t got = ::read(fd, head.data() + n, head.size() - n);
    if (got < 0) {
      if (errno == EINTR) continue;
      return io_failure(kiln_os::IoError::last_os_error());
    }
    if (got == 0) break;
    n += static_cast<std::size_t>(got);
  }
  const std::string lower = kiln_text::ascii_lower(file_name(archive));
  auto split = split_zip(archive, lower);
  if (!split) return std::unexpected(std::move(split.error()));
  if (*split) return Kind::SevenZip;
  if (auto kind = from_head(std::span(head).first(n), lower)) return *kind;
  return std::unexpected(Error::NotAnArchive{});
}

std::string base_name(const std::filesystem::path& archive) {
  const std::string name = file_name(archive);
  if (auto key = volumes::volume_key(name)) return key->base;
  const std::string lower = kiln_text::ascii_lower(name);
  for (std::string_view suffix :
       {".tar.gz", ".tar.xz", ".tgz", ".txz", ".zip", ".7z", ".rar", ".tar", ".gz", ".xz"}) {
    if (lower.size() > suffix.size() && ends(lower, suffix)) {
      return name.substr(0, name.size() - suffix.size());
    }
  }
  return name;
}

namespace {

// A ZIP entry packed with a method the reader leaves alone (deflate64, bzip2).
bool unsupported_method(const Error& error) {
  const auto* io = error.get<Error::Io>();
  return io != nullptr && io->error.is(std::errc::not_supported);
}

// One run through a staging folder of its own, read by the format's reader or by 7-Zip.
Result<Report> staged(const std::filesystem::path& archive, Kind kind, const Policy& policy,
                      bool by_7zip) {
  std::error_code ec;
  const std::filesystem::path whole = std::filesystem::absolute(archive, ec);
  auto staging = safe::Staging::create(policy.target, ec ? archive : whole);
  if (!staging) return std::unexpected(std::move(staging.error()));
  safe::Writer writer(*staging, {policy.max_bytes, policy.max_entries, policy.max_depth},
                      policy.stop);
  auto read = by_7zip ? external::extract(*policy.seven_zip, archive, writer, policy.password)
                      : read_archive(archive, kind, policy, writer);
  if (!read) return std::unexpected(std::move(read.error()));
  // Only what the reader wrote, or what 7-Zip wrote for the entries it listed, is placed.
  if (auto kept = staging->keep_only(writer.made()); !kept) return io_failure(kept.error());
  std::vector<Skipped> skipped = writer.take_skipped();
  auto placed = staging->place(base_name(archive), policy.layout, policy.mark);
  if (!placed) return placed;
  placed->skipped = std::move(skipped);
  placed->bytes = writer.bytes();
  // Told beside the target at once, so that a process ended before its caller kept the result
  // leaves it for the next start.
  if (!policy.keep_result) return placed;
  if (auto kept = staging->keep_result(*placed)) {
    placed->record = std::move(*kept);
  } else {
    jvr_crash::logs::logger("skerrydownloadmanager::extract")
        .warn("extract: what was placed from {} can't be recorded: {}", archive.string(),
              kept.error().message);
  }
  return placed;
}

std::optional<std::uint64_t> size_of(const std::filesystem::path& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return std::nullopt;
  return size;
}

// The in-place run when one is asked for or one was interrupted; none: extract as usual.
std::optional<Result<Report>> by_mossbrook(const std::filesystem::path& given,
                                           const std::filesystem::path& program,
                                           const std::filesystem::path& runs,
                                           const Policy& policy) {
  std::error_code ec;
  const std::filesystem::path archive = std::filesystem::absolute(given, ec);
  if (ec) return io_failure(kiln_os::IoError::with(ec, ec.message()));
  auto log = jvr_crash::logs::logger("skerrydownloadmanager::extract");
  const bool had = mossbrook::progress(archive);
  std::optional<std::filesystem::path> recorded;
  if (had) {
    recorded = mossbrook::find(runs, archive);
    if (!recorded) {
      log.warn("extract: {} has a Mossbrook progress file JVR didn't write: extracted as usual",
               archive.string());
      return std::nullopt;
    }
  } else if (!policy.in_place) {
    return std::nullopt;
  }
  const auto before = size_of(archive);
  auto result = in_place(program, archive, runs, recorded, policy);
  if (!result && !had) {
    const auto* damaged = result.error().get<Error::Damaged>();
    if (damaged && mossbrook::not_in_place(damaged->text) && before && size_of(archive) == before &&
        !mossbrook::progress(archive)) {
      log.info("extract: {} can't be extracted in place ({}): extracted as usual", archive.string(),
               damaged->text);
      return std::nullopt;
    }
  }
  return result;
}

}  // namespace

std::optional<std::filesystem::path> find_program(std::string_view path_variable,
                                                  std::span<const std::string_view> names) {
  std::string_view rest = path_variable;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find(':'), rest.size());
    const std::filesystem::path folder(rest.substr(0, end));
    rest = end < rest.size() ? rest.substr(end + 1) : std::string_view();
    // A relative folder would make the program found depend on the working folder.
    if (!folder.is_absolute()) continue;
    for (const std::string_view name : names) {
      const std::filesystem::path candidate = folder / name;
      std::error_code ec;
      if (std::filesystem::is_regular_file(candidate, ec) &&
          ::access(candidate.c_str(), X_OK) == 0) {
        return candidate;
      }
    }
  }
  return std::nullopt;
}

namespace mossbrook {
std::optional<std::filesystem::path> find_mossbrook(std::string_view path_variable) {
  static constexpr std::string_view kNames[] = {"mossbrook"};
  return find_program(path_variable, kNames);
}
}  // namespace mossbrook

Result<Report> extract(const std::filesystem::path& archive, const Policy& policy) {
  auto kind = detect(archive);
  if (!kind) return std::unexpected(std::move(kind.error()));
  if (policy.mossbrook && policy.runs && *kind != Kind::Gz && *kind != Kind::Xz) {
    auto moved = by_mossbrook(archive, *policy.mossbrook, *policy.runs, policy);
    if (moved) return std::move(*moved);
  }
  auto done = staged(archive, *kind, policy, false);
  if (!done && *kind == Kind::Zip && policy.seven_zip && unsupported_method(done.error())) {
    // 7-Zip reads every ZIP method; it starts again in a fresh staging folder.
    return staged(archive, *kind, policy, true);
  }
  return done;
}

}  // namespace jvr_extract
