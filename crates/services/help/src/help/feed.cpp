// Reading the update feed: the version, the release notes and the files this kind of copy
// could take.
#include <array>
#include <charconv>

#include "jvr_engine/url/url.hpp"
#include "jvr_tools/install_kind.hpp"
#include "kiln_json/json_read.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/hex.hpp"
#include "kiln_text/utf8.hpp"
#include "skerrydownloadmanager/help/help.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"

namespace skerrydownloadmanager::help {
namespace {

using jvr_tools::update::Install;
using Kind = Install::Kind;

// The position in this array is passed to `Install::assets_on` as the architecture, so the order
// matters as well as the spelling, which must match the feed's keys.
constexpr std::array<std::string_view, 3> kArchitectures = {"x64", "arm64", "x86"};
constexpr std::array<std::pair<std::string_view, Kind>, 7> kFeedKinds = {{
    {"setup", Kind::Setup},
    {"portable", Kind::Portable},
    {"zip", Kind::PlainZip},
    {"targz", Kind::TarGz},
    {"appimage", Kind::AppImage},
    {"deb", Kind::Deb},
    {"rpm", Kind::Rpm},
}};

// Accepts one leading "+", which `from_chars` does not take itself, and then needs digits to the
// very end: "+5" gives 5, while "", "5a", "-5" and a number beyond 64 bits give none.
std::optional<std::uint64_t> read_u64(std::string_view piece) {
  if (piece.starts_with('+')) piece.remove_prefix(1);
  if (piece.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (error != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
  return value;
}

// Calls `f` once more than there are cuts, empty pieces included: "1..2" cut at '.' gives "1", ""
// and "2", and an empty text gives one empty piece.
template <class F>
void each_piece(std::string_view text, char cut, F&& f) {
  while (true) {
    const auto at = text.find(cut);
    f(text.substr(0, at));
    if (at == std::string_view::npos) return;
    text.remove_prefix(at + 1);
  }
}

// The version for the check: every piece before the first "-" a number.
bool has_version(std::string_view version) {
  const std::string_view numbers = version.substr(0, version.find('-'));
  if (numbers.empty()) return false;
  bool all = true;
  each_piece(numbers, '.', [&](std::string_view piece) { all = all && read_u64(piece); });
  return all;
}

// A missing key, a value that is not a string and a `top` that is not an object all come back as
// an empty string, so callers need to test only for empty.
std::string field(const kiln_json::Value& top, std::string_view key) {
  if (!top.is_object()) return {};
  const auto it = top.find(key);
  if (it == top.end() || !it->is_string()) return {};
  return std::string(kiln_text::trim_ascii(it->get_ref<const std::string&>()));
}

bool sha256_text(std::string_view digest) {
  if (digest.size() != 64) return false;
  for (const char c : digest)
    if (kiln_text::hex_value(c) < 0) return false;
  return true;
}

// The search resumes where the text was removed, so markers standing side by side go too: "****"
// loses both pairs.
void erase_all(std::string& text, std::string_view what) {
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at))
    text.erase(at, what.size());
}

}  // namespace

namespace newer {

// Does not reject bad text: a piece that is no number counts as 0, which keeps the later pieces in
// their places. "1.2-rc1" becomes the numbers 1 and 2 with `final` false.
Key key(std::string_view version) {
  Key key;
  key.final = version.find('-') == std::string_view::npos;
  each_piece(version.substr(0, version.find('-')), '.', [&](std::string_view piece) {
    key.numbers.push_back(read_u64(kiln_text::trim_ascii(piece)).value_or(0));
  });
  return key;
}

// Pieces compare as numbers, so "1.0.10" is newer than "1.0.9", and the shorter list is padded
// with zeros, so "1.0" equals "1.0.0". With equal numbers a final version beats one with a "-"
// suffix; of two suffixed ones neither is newer.
bool is_newer(std::string_view a, std::string_view b) {
  Key ka = key(a);
  Key kb = key(b);
  const std::size_t length = std::max(ka.numbers.size(), kb.numbers.size());
  ka.numbers.resize(length, 0);
  kb.numbers.resize(length, 0);
  if (ka.numbers != kb.numbers) return ka.numbers > kb.numbers;
  return ka.final && !kb.final;
}

}  // namespace newer

CheckResult read_feed(std::string_view body, std::string_view trusted_host,
                      std::string_view own_version) {
  auto parsed = kiln_json::parse(body);
  if (!parsed) return std::unexpected(parsed.error());
  const kiln_json::Value& top = *parsed;
  std::string version = field(top, "version");
  // Drops leading letters v, "v1.2" becoming "1.2". If nothing else is in the text the search
  // gives npos, and the minimum turns that into erasing the whole string, which the next check
  // rejects.
  version.erase(0, std::min(version.find_first_not_of("vV"), version.size()));
  if (!has_version(version))
    return std::unexpected(std::string(i18n::t("the release has no version")));
  // An equal or older release ends here, before its files are looked at, so their faults cannot
  // matter to a copy that is up to date.
  if (!newer::is_newer(version, own_version)) return Found{};

  Release release;
  release.version = version;
  const std::string date = field(top, "date");
  release.date = date.substr(0, kiln_text::utf8_prefix_bytes(date, 10));
  release.page = field(top, "page");
  // The fallbacks chain: without "page" the "notes" address is the page, and without "notes_text"
  // that page address is also what is shown as the text.
  if (release.page.empty()) release.page = field(top, "notes");
  release.text = field(top, "notes_text");
  if (release.text.empty()) release.text = release.page;
  release.host = std::string(trusted_host);

  // `top` is surely an object by now, because `field` would otherwise have returned an empty
  // version and the function would have left.
  const auto releases = top.find("releases");
  if (releases != top.end() && releases->is_object()) {
    for (std::size_t arch = 0; arch < kArchitectures.size(); ++arch) {
      const auto files = releases->find(kArchitectures[arch]);
      if (files == releases->end() || !files->is_object()) continue;
      for (const auto& [word, kind] : kFeedKinds) {
        const auto entry = files->find(word);
        if (entry == files->end() || !entry->is_string()) continue;
        const std::string address(kiln_text::trim_ascii(entry->get_ref<const std::string&>()));
        std::string digest = field(*files, std::string(word) + "_sha256");
        const auto url = jvr_engine::url::Url::parse(address);
        // An entry is offered only if its address parses, sits on exactly the trusted host, has an
        // accepted scheme and comes with a well-formed digest. A failing entry is skipped alone;
        // the release is still reported, possibly with no files.
        if (!url || url->host_name() != trusted_host ||
            !jvr_tools::update::safe_scheme(url->scheme(), url->host_name()) ||
            !sha256_text(digest)) {
          continue;
        }
        const auto names = Install::assets_on(kind, static_cast<int>(arch), version);
        if (names.empty()) continue;
        // Both lists get the same name in the same step, so a file and its digest can be matched
        // by name or by position.
        release.files.emplace_back(names.front(), address);
        release.digests.emplace_back(names.front(), kiln_text::ascii_lower(digest));
      }
    }
  }
  return Found{std::move(release)};
}

// Joins wrapped lines into paragraphs; `new_paragraph` says whether plain text must start a line
// of its own. "# New\nFast\nand small\n- One" gives "New", "Fast and small" and a bullet "One". A
// bullet clears the flag, so plain text right after it continues the bullet.
std::string notes_lines(std::string_view text) {
  std::vector<std::string> lines;
  bool new_paragraph = false;
  each_piece(text, '\n', [&](std::string_view raw) {
    const std::string_view line = kiln_text::trim_ascii(raw);
    if (line.empty()) {
      lines.emplace_back();
      new_paragraph = true;
    } else if (line.starts_with('#')) {
      const auto words = line.find_first_not_of('#');
      lines.emplace_back(
          words == std::string_view::npos ? "" : kiln_text::trim_ascii(line.substr(words)));
      new_paragraph = true;
    } else if (line.starts_with("- ") || line.starts_with("* ")) {
      lines.push_back("\u2022 " + std::string(line.substr(2)));
      new_paragraph = false;
    } else if (lines.empty() || new_paragraph) {
      lines.emplace_back(line);
      new_paragraph = false;
    } else {
      lines.back() += " ";
      lines.back() += line;
    }
  });
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Markup is removed only after the lines are joined, so a link or bold phrase wrapped over two
    // source lines is still recognised.
    std::string shown = link_texts(lines[i]);
    erase_all(shown, "**");
    erase_all(shown, "`");
    if (i > 0) out += '\n';
    out += shown;
  }
  return out;
}

std::optional<std::string> download_page(const Release& release) {
  const auto page = jvr_engine::url::Url::parse(release.page);
  if (!page || page->scheme() != "https" || page->host_name() != release.host) return std::nullopt;
  return release.page;
}

Updates found(Release release) {
  Updates updates;
  updates.state = std::move(release);
  return updates;
}

// An `installed` holding an error blocks the offer, while an empty one or one holding a value does
// not. The outer loop runs over the caller's names, so their order decides and not the feed's.
std::optional<std::string> Updates::offered_file(const std::vector<std::string>& names) const {
  if (installed && !installed->has_value()) return std::nullopt;
  const auto* release = std::get_if<Release>(&state);
  if (!release) return std::nullopt;
  for (const std::string& name : names) {
    for (const auto& [file, address] : release->files)
      if (file == name) return name;
  }
  return std::nullopt;
}

}  // namespace skerrydownloadmanager::help
