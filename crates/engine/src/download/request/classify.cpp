/*
 * Judges an HTTP answer by its media type, the expected file name, its headers and its first
 * bytes, to tell a wanted file from a page sent in its place. The name and type tests share the
 * extension lists and ignore ASCII case. never_a_page gives a verdict without the content, while
 * sniffs_as_html looks at the bytes themselves. For pages that forward the browser, meta_refresh
 * finds the tags and leaves each instruction to refresh_target, which also takes one directly.
 * None of the functions keeps state between calls.
 */
#include "download/request/classify.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "jvr_engine/html/html.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/space.hpp"
#include "kiln_text/utf8.hpp"
#include "naming/words.hpp"

namespace jvr_engine::download {
namespace {

using kiln_text::ascii_lower;
using kiln_text::same_ascii;
using kiln_text::trim_unicode;

constexpr std::array<std::string_view, 78> kNeverPage = {
    "doc",  "docx", "docm",     "dot",  "dotx", "xls",  "xlsx", "xlsm",       "xlsb", "ppt",
    "pptx", "pps",  "ppsx",     "odt",  "ods",  "odp",  "rtf",  "pdf",        "epub", "mobi",
    "djvu", "zip",  "rar",      "7z",   "gz",   "tgz",  "bz2",  "xz",         "zst",  "tar",
    "cab",  "arj",  "lz",       "lzh",  "exe",  "msi",  "msix", "msixbundle", "appx", "apk",
    "deb",  "rpm",  "appimage", "dmg",  "pkg",  "jar",  "iso",  "img",        "vhd",  "vhdx",
    "mp3",  "m4a",  "aac",      "flac", "wav",  "wma",  "ogg",  "opus",       "mp4",  "m4v",
    "mkv",  "avi",  "mov",      "wmv",  "flv",  "webm", "mpg",  "mpeg",       "jpg",  "jpeg",
    "png",  "gif",  "bmp",      "webp", "tif",  "tiff", "psd",  "torrent"};

// These must also stand in kNeverPage: never_a_page looks here only after a match there, to take
// the certainty back.
constexpr std::array<std::string_view, 5> kOldOffice = {"doc", "dot", "xls", "ppt", "pps"};

// Subtypes of "application/" without that prefix. They are compared exactly with lower-cased text,
// so a new entry has to be lower case.
constexpr std::array<std::string_view, 31> kNeverPageTypes = {"zip",
                                                              "x-zip-compressed",
                                                              "x-rar-compressed",
                                                              "x-rar",
                                                              "vnd.rar",
                                                              "x-7z-compressed",
                                                              "gzip",
                                                              "x-gzip",
                                                              "x-tar",
                                                              "x-bzip2",
                                                              "x-xz",
                                                              "zstd",
                                                              "x-zstd",
                                                              "pdf",
                                                              "epub+zip",
                                                              "x-msdownload",
                                                              "x-msdos-program",
                                                              "x-dosexec",
                                                              "vnd.microsoft.portable-executable",
                                                              "x-msi",
                                                              "x-ms-installer",
                                                              "vnd.android.package-archive",
                                                              "x-iso9660-image",
                                                              "x-cd-image",
                                                              "x-apple-diskimage",
                                                              "vnd.debian.binary-package",
                                                              "x-debian-package",
                                                              "x-rpm",
                                                              "x-redhat-package-manager",
                                                              "java-archive",
                                                              "x-bittorrent"};

// Lower case, and at most 16 characters long, because sniffs_as_html compares no more than that;
// the longest here has 14.
constexpr std::array<std::string_view, 8> kHtmlSignatures = {
    "<!doctype html", "<html", "<head", "<body", "<title", "<meta", "<script", "<!--"};

template <std::size_t N>
bool one_of(std::string_view text, const std::array<std::string_view, N>& list) {
  return std::ranges::any_of(list, [&](std::string_view entry) { return same_ascii(text, entry); });
}

// The text after the last "." of the final component; none without a ".".
std::optional<std::string_view> extension(std::string_view name) {
  // The folder part goes first, so a dot in "v1.2/readme" is not taken for an extension.
  // "a.tar.gz" gives "gz", and "name." gives an empty text that matches no list.
  auto slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  return name.substr(dot + 1);
}

std::string_view before_semicolon(std::string_view type) {
  // Without a ";" find gives npos and substr keeps the whole text. "text/html; charset=utf-8"
  // becomes "text/html".
  return trim_unicode(type.substr(0, type.find(';')));
}

bool ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

}  // namespace

// The span points into a constant array, so it stays valid for the whole run.
std::span<const std::string_view> never_a_page_extensions() {
  return kNeverPage;
}

bool is_web_page_type(std::string_view media_type) {
  auto type = before_semicolon(media_type);
  return same_ascii(type, "text/html") || same_ascii(type, "application/xhtml+xml");
}

bool is_web_page(const http::Headers& headers) {
  auto type = headers.get("Content-Type");
  if (!type) return false;
  bool visible = std::ranges::all_of(*type, [](char c) {
    return c == '\t' ||
           (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) <= 0x7E);
  });
  return visible && is_web_page_type(*type);
}

bool expects_web_page(std::string_view expected_name, std::optional<std::string_view> media_type) {
  // A page type settles it, but another type does not rule a page out: the name may still say so.
  if (media_type && is_web_page_type(*media_type)) return true;
  auto ext = extension(expected_name);
  return ext && one_of(*ext, kPageExtensions);
}

bool never_a_page(std::optional<std::string_view> media_type, std::string_view expected_name) {
  std::string_view type = media_type ? trim_unicode(*media_type) : std::string_view();
  // A declared page type wins over the name: "setup.exe" sent as text/html may well be a page.
  if (!type.empty() && is_web_page_type(type)) return false;
  auto ext = extension(expected_name);
  // "film.mp4" is certain whatever the type says, short of a page type. "report.doc" gives false
  // at once, without a look at the type, so its content has to decide.
  if (ext && one_of(*ext, kNeverPage)) return !one_of(*ext, kOldOffice);
  // With a page extension, or without a type to go by, nothing is certain.
  if ((ext && one_of(*ext, kPageExtensions)) || type.empty()) return false;
  std::string lower = ascii_lower(before_semicolon(type));
  std::string_view top = std::string_view(lower).substr(0, lower.find('/'));
  // SVG is the one image type left open, as it is markup text like a page.
  if (top == "image") return lower != "image/svg+xml";
  if (top == "audio" || top == "video") return true;
  if (lower.starts_with("application/vnd.openxmlformats-officedocument.") ||
      lower.starts_with("application/vnd.oasis.opendocument.")) {
    return true;
  }
  if (!lower.starts_with("application/")) return false;
  // 12 is the length of "application/", which the line above has made sure of.
  std::string_view sub = std::string_view(lower).substr(12);
  return std::ranges::find(kNeverPageTypes, sub) != kNeverPageTypes.end();
}

bool sniffs_as_html(std::string_view bytes) {
  // The byte order mark can only stand at the very start, so it goes before the white space does.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  while (!bytes.empty() && ascii_space(bytes.front()))
    bytes.remove_prefix(1);
  // Lower-casing the start once lets the signatures match in any case, "<!DOCTYPE HTML" for
  // example. Shorter input is taken as it is, and empty input matches none.
  std::string head = ascii_lower(bytes.substr(0, 16));
  return std::ranges::any_of(kHtmlSignatures,
                             [&](std::string_view sig) { return head.starts_with(sig); });
}

bool sniffs_as_html(std::span<const std::uint8_t> first_bytes) {
  return sniffs_as_html(
      std::string_view(reinterpret_cast<const char*>(first_bytes.data()), first_bytes.size()));
}

bool is_bot_check(std::uint16_t status, const http::Headers& headers) {
  if (status != 403) return false;
  auto mitigated = headers.get("cf-mitigated");
  if (mitigated && same_ascii(*mitigated, "challenge")) return true;
  auto server = headers.get("Server");
  // The server name alone is not enough: the 403 must also carry a web page. The cf-mitigated
  // header above needs no such support.
  return server && same_ascii(trim_unicode(*server), "AkamaiGHost") && is_web_page(headers);
}

std::optional<RefreshTarget> meta_refresh(std::string_view body, const url::Url& page) {
  // The tag search needs valid UTF-8, and a page may come in any encoding or be cut in the middle
  // of a character.
  std::string text = kiln_text::lossy_utf8(body);
  for (const html::Tag& tag : html::tags(text, "meta")) {
    auto equiv = html::attribute(tag.text, "http-equiv");
    if (!equiv || !same_ascii(trim_unicode(*equiv), "refresh")) continue;
    auto content = html::attribute(tag.text, "content");
    if (!content) continue;
    // A refresh tag that gives no target, such as one that reloads the page, does not stop the
    // search; a later tag may still lead elsewhere.
    if (auto target = refresh_target(*content, page)) return target;
  }
  return std::nullopt;
}

std::optional<RefreshTarget> refresh_target(std::string_view instruction, const url::Url& page) {
  auto separator = instruction.find_first_of(";,");
  // A bare delay such as "5" only asks for a reload, so there is no target.
  if (separator == std::string_view::npos) return std::nullopt;
  std::string_view delay_text = trim_unicode(instruction.substr(0, separator));
  // A decimal number may carry a plus sign, which from_chars does not read.
  if (delay_text.starts_with('+')) {
    delay_text.remove_prefix(1);
    // Once the plus is gone, "+-5" would read as -5 and "++5" would leave a second sign.
    if (delay_text.starts_with('-') || delay_text.starts_with('+')) return std::nullopt;
  }
  double seconds = 0;
  auto [end, ec] =
      std::from_chars(delay_text.data(), delay_text.data() + delay_text.size(), seconds);
  // The number must fill the whole text, so "5s" is refused. from_chars also accepts "inf" and
  // "nan", which isfinite turns away.
  if (delay_text.empty() || ec != std::errc() || end != delay_text.data() + delay_text.size() ||
      !std::isfinite(seconds) || seconds < 0) {
    return std::nullopt;
  }
  std::string_view rest = trim_unicode(instruction.substr(separator + 1));
  std::string_view value = rest;
  if (kiln_text::starts_with_ascii(rest, "url")) {
    std::string_view after = trim_unicode(rest.substr(3));
    // Without the "=" the letters belong to the address: "5; urls.html" leads to "urls.html",
    // while "5; url = /next" leads to "/next".
    if (after.starts_with('=')) value = trim_unicode(after.substr(1));
  }
  if (!value.empty() && (value.front() == '"' || value.front() == '\'')) {
    value.remove_prefix(1);
    // Trailing quotes are removed only after an opening one, and all of them, whichever kind they
    // are.
    while (!value.empty() && (value.back() == '"' || value.back() == '\''))
      value.remove_suffix(1);
  }
  std::string decoded = html::decode(value);
  auto joined = page.join(trim_unicode(decoded));
  if (!joined) return std::nullopt;
  // With the page's own fragment on the target, an address that differs from the page only there
  // compares equal, and a reload is not taken for a target.
  url::Url address = joined->with_fragment(page.fragment());
  if ((address.scheme() != "http" && address.scheme() != "https") || address == page) {
    return std::nullopt;
  }
  // The cap comes before the conversion, so a huge number cannot overflow the milliseconds: "0.5"
  // gives 500 ms and "1e300" gives 10 s.
  auto delay = std::chrono::duration<double>(std::min(seconds, 10.0));
  return RefreshTarget{std::chrono::round<std::chrono::milliseconds>(delay), std::move(address)};
}

}  // namespace jvr_engine::download
