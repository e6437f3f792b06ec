// The Download panels' site list as a file the user picked, for Export and Import.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "kiln_i18n/fill.hpp"
#include "kiln_os/regular_file.hpp"
#include "kiln_text/utf8.hpp"
#include "skerrydownloadmanager/errors/errors.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/options/options.hpp"

namespace skerrydownloadmanager::options {
namespace {

// Import takes the first 5,000 words; the first megabyte holds them in any list of sites.
constexpr std::size_t kMostRead = std::size_t{1} << 20;

kiln_os::IoResult<void> write_file(const std::filesystem::path& file, std::string_view bytes) {
  // What the user picked may be a FIFO or a device: refused without waiting on it.
  auto fd = kiln_os::open_writable(file, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (!fd) return std::unexpected(std::move(fd.error()));
  if (auto all = kiln_os::write_all(fd->get(), bytes); !all) return all;
  if (::close(fd->release()) != 0) return std::unexpected(kiln_os::IoError::last_os_error());
  return {};
}

}  // namespace

std::string export_sites_to(const std::filesystem::path& file, std::string_view sites) {
  const std::string body = export_sites(sites);
  if (const auto written = write_file(file, body); !written) {
    const std::string error = errors::os_text(written.error().message);
    return kiln_i18n::fill(i18n::t("The list could not be saved: {error}"), {{"error", error}});
  }
  const auto n = static_cast<std::uint64_t>(std::ranges::count(body, '\n'));
  return i18n::tn(n, "{n} site saved to the file.", "{n} sites saved to the file.");
}

std::string import_sites_from(const std::filesystem::path& file, std::string& sites) {
  const auto bytes = kiln_os::read_head(file, kMostRead);
  if (!bytes) {
    const std::string error = errors::os_text(bytes.error().message);
    return kiln_i18n::fill(i18n::t("The file could not be read: {error}"), {{"error", error}});
  }
  if (!kiln_text::valid_utf8(*bytes)) {
    return kiln_i18n::fill(i18n::t("The file could not be read: {error}"),
                           {{"error", i18n::t("it is not UTF-8 text")}});
  }
  auto [joined, added] = import_sites(sites, *bytes);
  sites = std::move(joined);
  return i18n::tn(added, "{n} site added from the file.", "{n} sites added from the file.");
}

}  // namespace skerrydownloadmanager::options
