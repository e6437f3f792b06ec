#pragma once
// The playlist picker inside the video window: the listing's entries as they arrive, which of
// them are picked, the qualities for all of them, and what the window hands the controller.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jvr_engine/url/url.hpp"
#include "jvr_ipc/command.hpp"
#include "jvr_toolkit/images.hpp"
#include "jvr_toolkit/ui.hpp"
#include "jvr_tools/playlist.hpp"
#include "jvr_tools/resolve/look_up.hpp"
#include "skerrydownloadmanager/categories/category.hpp"

namespace skerrydownloadmanager::playlistdlg {

// One line of the quality-for-all menu.
struct Pick {
  std::string label;  // shown
  std::string format;
  std::string_view ext;
};
// With ffmpeg (`merge`) twelve picks, the five MP3 ones last; without it seven.
std::vector<Pick> picks(bool merge);

// One download per picked video, in one subfolder named after the playlist.
struct PlaylistAdd {
  jvr_ipc::Command request;
  std::vector<std::pair<jvr_engine::url::Url, std::string>> videos;
  std::string format;
  std::filesystem::path folder;
  std::string_view ext;
  model::Category category;
  bool start_now = false;
};

// The video window's question before many downloads: its text and the button that asked.
struct Question {
  std::string text;
  bool start_now = true;
};

struct PlaylistView {
  std::optional<std::uint64_t> total;
  std::size_t selected = 0;
  std::size_t top_row = 0;
  float wheel = 0;
  bool reveal = false;
  std::filesystem::path program;
  std::string page;
  jvr_tools::proc::FromBrowser cookies;
  std::string title;
  std::vector<jvr_tools::playlist::Entry> entries;
  std::vector<bool> checked;
  std::optional<std::string> error;
  std::optional<Question> question;
  std::string_view ext = "mp4";
  bool sound_only = false;
  std::optional<jvr_tools::playlist::Listing> listing;
  std::size_t taken = 0;
  std::size_t picked = 0;
  std::size_t quality = 3;
  bool paged = false;
  bool more = false;
  bool capped = false;

  // A picker for a page the look-up called a list; its listing is started by `list_from`.
  static PlaylistView make(const jvr_tools::resolve::List& list, std::filesystem::path program,
                           std::string page, jvr_tools::proc::FromBrowser cookies);
  void list_from(std::uint64_t from);
  // The entries that arrived, the status and note lines, the check list and its buttons.
  // `status_edge`: where the status line ends; none while an install shows there.
  void middle(tk::Ui& ui, float width, tk::Pos2 corner, std::optional<float> status_edge);
  // Adds an entry as it arrives from a listing (the samples use it directly).
  void take(jvr_tools::playlist::Entry entry);

 private:
  std::shared_ptr<tk::Images> images_;
  void take_entries(tk::Ui& ui);
  void check_list(tk::Ui& ui, tk::Rect box);
};

}  // namespace skerrydownloadmanager::playlistdlg
