#include "jvr_browser/extension.hpp"

#include <algorithm>
#include <system_error>

#include "jvr_crash/logs/logs.hpp"
#include "jvr_platform/data_dir.hpp"
#include "kiln_atomic/atomic_write.hpp"
#include "kiln_os/regular_file.hpp"
#include "kiln_text/space.hpp"
#include "kiln_text/utf8.hpp"

namespace jvr_browser::extension {
namespace {

namespace fs = std::filesystem;

// A line per browser: far below this.
constexpr std::size_t kMaxSeenBytes = std::size_t{1} << 20;

// What stands in the file's place and is no file of a few lines (a FIFO, a folder, a device)
// is moved away, so that neither this read nor the next write meets it again.
void set_aside(const fs::path& file, const std::string& why) {
  fs::path bad = file;
  bad += ".bad";
  std::error_code failed;
  fs::rename(file, bad, failed);
  auto& log = jvr_crash::logs::logger("jvr_browser");
  if (failed) {
    log.warn("browser extension: {} could not be read ({}) nor set aside: {}", file.string(), why,
             failed.message());
  } else {
    log.warn("browser extension: {} could not be read ({}) and is kept as {}",
             file.filename().string(), why, bad.filename().string());
  }
}

// The file's text; none when it is missing or not UTF-8, which the next record replaces.
std::optional<std::string> seen_text(const fs::path& file) {
  auto text = kiln_os::read_regular(file, kMaxSeenBytes);
  if (!text) {
    if (!text.error().is(std::errc::no_such_file_or_directory)) {
      set_aside(file, text.error().message);
    }
    return std::nullopt;
  }
  if (!kiln_text::valid_utf8(*text)) return std::nullopt;
  return std::move(*text);
}

// The version comes from the extension's message; a tab or line end in it (or in a name)
// would split one record into several when the file is read back.
std::string one_field(std::string_view text) {
  std::string out(text);
  std::replace_if(
      out.begin(), out.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
  return out;
}

}  // namespace

std::vector<SeenBrowser> parse_seen(std::string_view text) {
  std::vector<SeenBrowser> out;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    if (kiln_text::trim_unicode(line).empty()) continue;
    auto tab = line.find('\t');
    if (tab == std::string_view::npos) {
      out.push_back({std::string(line), {}});
    } else {
      out.push_back({std::string(line.substr(0, tab)), std::string(line.substr(tab + 1))});
    }
  }
  return out;
}

bool valid_chromium_id(std::string_view id) {
  return id.size() == 32 &&
         std::all_of(id.begin(), id.end(), [](char c) { return c >= 'a' && c <= 'p'; });
}

namespace detail {

bool seen_in(const fs::path& folder) {
  std::error_code ec;
  return fs::exists(fs::status(folder / jvr_platform::kExtensionSeenFile, ec));
}

std::vector<SeenBrowser> seen_browsers_in(const fs::path& folder) {
  auto text = seen_text(folder / jvr_platform::kExtensionSeenFile);
  if (!text) return {};
  return parse_seen(*text);
}

void mark_seen_in(const fs::path& folder, std::string_view browser, std::string_view version) {
  SeenBrowser entry{one_field(browser), one_field(version)};
  fs::path file = folder / jvr_platform::kExtensionSeenFile;
  auto text = seen_text(file);
  std::vector<SeenBrowser> entries = text ? parse_seen(*text) : std::vector<SeenBrowser>{};
  if (text && (entry.name.empty() || std::ranges::find(entries, entry) != entries.end())) return;
  std::erase_if(entries, [&](const SeenBrowser& e) { return e.name == entry.name; });
  entries.push_back(std::move(entry));
  std::string out;
  for (const SeenBrowser& e : entries)
    out += e.name + '\t' + e.version + '\n';
  jvr_platform::create_private_folder(folder);
  // A failed write only loses this record; the next connection writes it again.
  (void)kiln_atomic::atomic_write(file, out, kiln_atomic::Privacy::Private);
}

std::optional<std::string> store_page_for(std::string_view store_id) {
  if (!valid_chromium_id(store_id)) return std::nullopt;
  return std::string(kStoreDetailPage) + std::string(store_id);
}

std::vector<std::string> chromium_ids_of(std::string_view packaged,
                                         std::initializer_list<std::string_view> store_ids) {
  std::vector<std::string> out{std::string(packaged)};
  for (std::string_view id : store_ids) {
    if (valid_chromium_id(id)) out.emplace_back(id);
  }
  return out;
}

}  // namespace detail

std::vector<std::string> chromium_ids() {
  return detail::chromium_ids_of(kPackagedId, {kChromeWebStoreId, kEdgeAddonsId, kOperaAddonsId});
}

bool seen() {
  auto folder = jvr_platform::data_dir();
  return folder && detail::seen_in(*folder);
}

std::vector<SeenBrowser> seen_browsers() {
  auto folder = jvr_platform::data_dir();
  if (!folder) return {};
  return detail::seen_browsers_in(*folder);
}

void mark_seen(std::string_view browser, std::string_view version) {
  if (auto folder = jvr_platform::data_dir()) detail::mark_seen_in(*folder, browser, version);
}

std::optional<std::string> store_page() {
  return detail::store_page_for(kChromeWebStoreId);
}

}  // namespace jvr_browser::extension
