/*
 * Turns a file name into an icon in steps: the name gives a lower-case extension, the extension
 * gives a name in the built-in set through one table, and that name gives a theme id through a
 * second table. Folders skip the extension and have fixed names. The built-in name also selects
 * the embedded picture, whose format depends on the size asked for. All of it is lookup in
 * constant data, and each step has a fallback, so an unknown type still gets an icon.
 */
#include "skerrydownloadmanager/fileicons/what.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace skerrydownloadmanager::fileicons {
namespace {

constexpr std::size_t kMaxExtension = 16;

struct Row {
  std::string_view name;
  std::string_view extensions;  // space-separated
};

// Searched from the top, and the first row that lists the extension wins. Entries must be
// lower-case and split by single spaces, because they are compared exactly. Where a list runs over
// two literals, the space at the end of the first keeps "txz" and "whl" apart.
constexpr std::array kNames{
    Row{"application-certificate", "asc cer crt der gpg p12 p7b pem pfx sig"},
    Row{"application-x-executable",
        "app appimage appx bin com dll dylib exe msi msix run scr so sys"},
    Row{"audio-x-generic", "aac aif aiff alac ape flac m4a mid midi mp3 oga ogg opus wav wma"},
    Row{"font-x-generic", "fon otf pfb ttf woff woff2"},
    Row{"image-x-generic",
        "avif bmp cr2 dng gif heic heif ico jpeg jpg nef png psd raw tif tiff webp"},
    Row{"media-optical", "cue dmg img iso mdf nrg toast vhd vhdx vmdk"},
    Row{"package-x-generic",
        "7z apk arj bz2 cab deb flatpak gz jar lz lzma nupkg pkg rar rpm snap tar tbz2 tgz txz "
        "whl xz z zip zst"},
    Row{"text-html", "htm html mht mhtml xhtml xml"},
    Row{"text-x-script", "bash bat cmd js lua mjs php pl ps1 py rb sh vbs"},
    Row{"video-x-generic",
        "3gp asf avi flv m2ts m4v mkv mov mp4 mpeg mpg ogv rm rmvb ts vob webm wmv"},
    Row{"x-office-address-book", "vcard vcf"},
    Row{"x-office-calendar", "ical ics vcs"},
    Row{"x-office-document",
        "azw azw3 cbr cbz djvu doc docx epub fb2 mobi odt pages pdf rtf wpd xps"},
    Row{"x-office-document-template", "dot dotx ott"},
    Row{"x-office-drawing", "ai eps odg svg vsd vsdx"},
    Row{"x-office-drawing-template", "otg"},
    Row{"x-office-presentation", "key odp pps ppsx ppt pptx"},
    Row{"x-office-presentation-template", "otp pot potx"},
    Row{"x-office-spreadsheet", "csv numbers ods tsv xls xlsm xlsx"},
    Row{"x-office-spreadsheet-template", "ots xlt xltx"},
};

// Has a row for each name tango_name can return. A name added to kNames needs one here too, or it
// gets the generic id.
constexpr std::array<std::pair<std::string_view, std::string_view>, 23> kThemeIds{{
    {"folder", "cat-folder"},
    {"folder-open", "cat-folder-open"},
    {"text-html", "ft-code"},
    {"text-x-script", "ft-code"},
    {"media-optical", "ft-disk-image"},
    {"font-x-generic", "ft-font"},
    {"text-x-generic", "ft-text"},
    {"video-x-generic", "ft-video"},
    {"audio-x-generic", "ft-audio"},
    {"image-x-generic", "ft-image"},
    {"x-office-drawing", "ft-image"},
    {"x-office-drawing-template", "ft-image"},
    {"package-x-generic", "ft-archive"},
    {"x-office-document", "ft-document"},
    {"x-office-document-template", "ft-document"},
    {"x-office-spreadsheet", "ft-spreadsheet"},
    {"x-office-spreadsheet-template", "ft-spreadsheet"},
    {"x-office-presentation", "ft-presentation"},
    {"x-office-presentation-template", "ft-presentation"},
    {"application-x-executable", "ft-executable"},
    {"application-certificate", "ft-generic"},
    {"x-office-address-book", "ft-generic"},
    {"x-office-calendar", "ft-generic"},
}};

// Compares whole words, so "z" matches the lone "z" in the archive row and not "7z" or "xz".
bool lists(std::string_view extensions, std::string_view ext) {
  while (!extensions.empty()) {
    const auto space = extensions.find(' ');
    // At the last word find gives npos, and substr then takes all that is left.
    if (extensions.substr(0, space) == ext) return true;
    if (space == std::string_view::npos) break;
    extensions.remove_prefix(space + 1);
  }
  return false;
}

}  // namespace

std::optional<std::string> extension_of(std::string_view name) {
  // The folder part is cut off first, or the dot in "/home/me/v1.2/notes" would be taken for the
  // start of an extension. Both slashes count, on every platform.
  const auto slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  const auto dot = name.rfind('.');
  // In "Archive.TAR.GZ" the last dot is at 11 of 14 characters, which leaves 14 - 11 - 1 = 2 for
  // "GZ". A dot at 0, as in ".bashrc", marks a hidden file and not an extension.
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size() ||
      name.size() - dot - 1 > kMaxExtension)
    return std::nullopt;
  std::string ext(name.substr(dot + 1));
  // Changes the ASCII letters alone, so the locale has no say and the bytes of UTF-8 characters
  // pass unchanged.
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

What What::file(std::string_view name) {
  return {Kind::File, extension_of(name)};
}

// The cache builds picture addresses from this text, so different types must give different texts.
std::string What::debug_text() const {
  switch (kind) {
    case Kind::Folder:
      return "Folder";
    case Kind::FolderOpen:
      return "FolderOpen";
    case Kind::File:
      break;
  }
  return extension ? "File(" + *extension + ")" : "File";
}

std::string_view tango_name(const What& what) {
  if (what.kind == What::Kind::Folder) return "folder";
  if (what.kind == What::Kind::FolderOpen) return "folder-open";
  if (what.extension)
    for (const auto& row : kNames)
      if (lists(row.extensions, *what.extension)) return row.name;
  // Reached by files without an extension and by those no row lists, such as "torrent".
  return "text-x-generic";
}

std::string_view theme_icon_id(const What& what) {
  // Tested before the table, since tango_name puts pdf among the office documents and would lead
  // to "ft-document". An absent extension compares unequal to any text.
  if (what.kind == What::Kind::File && what.extension == "pdf") return "ft-pdf";
  if (what.kind == What::Kind::File && what.extension == "torrent") return "ft-torrent";
  const auto name = tango_name(what);
  for (const auto& [tango, id] : kThemeIds)
    if (tango == name) return id;
  return "ft-generic";
}

Source tango_source(std::string_view icon_name, std::uint32_t pixels) {
  const auto icons = embedded_icons();
  const auto it = std::ranges::find(icons, icon_name, &EmbeddedIcon::name);
  // An unknown name takes the first icon, which requires the embedded set not to be empty.
  const EmbeddedIcon& icon = it == icons.end() ? icons.front() : *it;
  const std::string base = "bytes://jvr/file-icon/tango/";
  // Just the two exact sizes have a PNG; 20 or 24 gets the SVG, which scales.
  if (pixels == 16) return {base + "16/" + std::string(icon.name) + ".png", icon.png16};
  if (pixels == 32) return {base + "32/" + std::string(icon.name) + ".png", icon.png32};
  return {base + "scalable/" + std::string(icon.name) + ".svg", icon.svg};
}

}  // namespace skerrydownloadmanager::fileicons
