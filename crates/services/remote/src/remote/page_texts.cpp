// The remote-control page's texts from the program's catalogs.
#include "skerrydownloadmanager/remote/page_texts.hpp"

#include <array>

#include "kiln_text/ascii.hpp"

namespace skerrydownloadmanager::remote {
namespace {

constexpr std::array<std::string_view, 57> kPageTexts{
    "More",
    "Forget this device",
    "Pair with Skerry Download Manager",
    "On the computer, open Options, then Remote, and click Pair a device. Enter the code it shows.",
    "Code",
    "This device's name",
    "Pair",
    "Address or magnet link",
    ".torrent file",
    "Choose a .torrent file",
    "Category",
    "When",
    "Add",
    "All",
    "Unfinished",
    "Finished",
    "No downloads here.",
    "Delete the file too",
    "Cancel",
    "Remove",
    "Wrong code. Tries left: {n}",
    "Wrong code. Show a new code in JVR and try again.",
    "JVR shows no code now. Click Pair a device there first.",
    "Wait a moment, then try again.",
    "JVR does not answer. Check that it is running and on the same network.",
    "JVR does not answer. Trying again...",
    "{size} free",
    "Automatic (by file type)",
    "Start now",
    "Wait in {queue}",
    "Stop",
    "Start",
    "Pause",
    "{done} of {size}",
    "JVR could not do it.",
    "Remove {name} from the list?",
    "This file is too large to be a torrent.",
    "Added. JVR is reading the torrent: it joins the list in a moment.",
    "Added.",
    "JVR cannot download this address.",
    "This is not a torrent file.",
    "JVR could not add it.",
    "Forget this device? It needs a new code to connect again.",
    "Queued",
    "Downloading",
    "Stopped",
    "Complete",
    "Error",
    "General",
    "Compressed",
    "Documents",
    "Music",
    "Programs",
    "Video",
    "Torrents",
    "Main download queue",
    "Synchronization queue"};

constexpr std::array<std::string_view, 5> kUnitTexts{"{n} KB", "{n} MB", "{n} GB", "{n} KB/sec",
                                                     "{n} MB/sec"};

std::optional<kiln_i18n::Lang> chosen(const kiln_i18n::I18n& i18n, std::string_view lang) {
  while (true) {
    const auto comma = lang.find(',');
    std::string_view piece = lang.substr(0, comma);
    piece = kiln_text::trim_ascii(piece.substr(0, piece.find(';')));
    if (!piece.empty()) {
      if (auto match = i18n.match_tag(piece)) return match;
    }
    if (comma == std::string_view::npos) return std::nullopt;
    lang.remove_prefix(comma + 1);
  }
}

}  // namespace

jvr_remote::PageTexts page_texts(const kiln_i18n::I18n& i18n, kiln_i18n::Lang current,
                                 std::string_view lang) {
  const kiln_i18n::Lang in = chosen(i18n, lang).value_or(current);
  jvr_remote::PageTexts page;
  const auto* locale = i18n.locale(in);
  page.lang = locale ? locale->code() : "en";
  page.rtl = i18n.rtl(in);
  for (const auto text : kPageTexts)
    page.texts.emplace(text, i18n.t(in, text));
  for (const auto text : kUnitTexts)
    page.texts.emplace("unit:" + std::string(text), i18n.tc(in, "unit", text));
  return page;
}

}  // namespace skerrydownloadmanager::remote
