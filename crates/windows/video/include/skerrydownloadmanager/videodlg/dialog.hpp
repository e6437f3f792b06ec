#pragma once
// "Download video from a page": a page looked up with yt-dlp on a thread of its own, its
// quality menu, the file name, folder, subtitles and chapters, and the one video it hands the
// controller.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "jvr_engine/download/options.hpp"
#include "jvr_engine/url/url.hpp"
#include "jvr_ipc/command.hpp"
#include "jvr_platform/clipboard.hpp"
#include "jvr_toolkit/images.hpp"
#include "jvr_toolkit/ui.hpp"
#include "jvr_tools/declared.hpp"
#include "jvr_tools/installed.hpp"
#include "jvr_tools/preloaded.hpp"
#include "jvr_tools/resolve/menu.hpp"
#include "jvr_tools/subs.hpp"
#include "skerrydownloadmanager/categories/category.hpp"
#include "skerrydownloadmanager/dialogs/held.hpp"
#include "skerrydownloadmanager/dialogs/outcome.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"
#include "skerrydownloadmanager/helpers/programs.hpp"
#include "skerrydownloadmanager/playlistdlg/view.hpp"
#include "skerrydownloadmanager/videodlg/video_add.hpp"

namespace skerrydownloadmanager::dialogs {
template <typename T>
struct FolderGate;
}  // namespace skerrydownloadmanager::dialogs

namespace jvr_engine::rt {
class Runtime;
}

namespace skerrydownloadmanager::videodlg {

// One video, or one row per picked video of a playlist.
struct VideoResult {
  std::variant<VideoAdd, playlistdlg::PlaylistAdd> value;
};

// What a look-up thread hands back: the page's answer, or the sentence of its failure.
using LookedAnswer = std::variant<
    std::pair<jvr_tools::resolve::Looked, std::optional<jvr_tools::declared::Declared>>,
    std::string>;
struct AnswerSlot {
  std::mutex lock;
  std::optional<LookedAnswer> answer;
};

// What an install started in the window hands back: the copy installed, or the sentence of its
// failure.
using InstallAnswer = std::variant<jvr_tools::Installed, std::string>;
struct InstallSlot {
  std::mutex lock;
  std::optional<InstallAnswer> answer;
};

// Installs yt-dlp or ffmpeg on the runtime and puts the end into the slot; not kept.
void install(jvr_engine::rt::Runtime& runtime, std::filesystem::path tools, jvr_tools::Kind kind,
             std::shared_ptr<InstallSlot> slot, tk::RepaintHandle repaint,
             jvr_engine::download::Options options);

// The helper programs as last read.
struct Programs {
  std::optional<std::filesystem::path> tools;
  std::optional<jvr_tools::Installed> ytdlp;
  std::optional<jvr_tools::Installed> ffmpeg;
};

class VideoDialog {
 public:
  jvr_ipc::Command context;
  std::string context_address;
  std::string address;
  std::string looked_address;
  std::string folder;
  std::string video_folder;
  std::optional<std::string> audio_folder;
  std::string name;
  std::optional<std::pair<jvr_tools::resolve::Video, std::vector<jvr_tools::resolve::Choice>>>
      video;
  std::size_t chosen = 0;
  std::size_t top_row = 0;
  float wheel = 0;
  bool reveal = false;
  std::vector<jvr_tools::resolve::SubChoice> subs;
  std::size_t subs_chosen = 0;
  jvr_tools::video::Subs remembered_subs;
  bool embed_subs = false;
  bool embed_chapters = true;
  std::optional<playlistdlg::PlaylistView> playlist;
  std::optional<jvr_tools::declared::Declared> declared;
  std::shared_ptr<AnswerSlot> lookup;
  std::optional<std::pair<std::filesystem::path, jvr_tools::proc::FromBrowser>> lookup_with;
  std::optional<std::string> error;
  std::optional<Programs> programs;
  // Present exactly while an install started here runs.
  std::optional<std::pair<jvr_tools::Kind, std::shared_ptr<InstallSlot>>> install;
  std::optional<helpers::Programs> helpers;
  dialogs::Held<dialogs::FolderGate<VideoResult>> folder_gate{nullptr, nullptr};
  std::optional<jvr_platform::clipboard::Prefill> prefill;
  bool last_sound_only = false;
  bool focused = false;
  bool look_up_now = false;
  // A "many downloads" question answered yes, for the button that asked it.
  std::optional<bool> confirmed;
  bool start_now = false;

  // A dialog without page whose folder is `folder`.
  static VideoDialog blank(const std::filesystem::path& folder);

  // The hand-over's request while the address is still its page; else an empty one, so that
  // its cookies never go to an address the user typed.
  jvr_ipc::Command request() const;
  void set_video(jvr_tools::resolve::Video shown);
  void name_from_choice();
  std::optional<bool> sound_only() const;
  // Moves the folder between the Video and Music folders; a folder the user chose stays.
  void follow_sound();
  // Chooses the first row whose label starts with `wanted`, "Audio only " aside.
  void pick(std::string_view wanted);
  void show_sample();
  void show_sample_adaptive(bool runtime);
  // A finished listing of six sample videos; `argument` picks the quality for all of them.
  void show_sample_list(std::string_view argument);

  dialogs::Outcome<VideoResult> show(tk::Ui& main,
                                     const std::shared_ptr<jvr_engine::rt::Runtime>& runtime);

 private:
  std::shared_ptr<tk::Images> images_;

  bool can_look_up() const;
  void start_install(tk::Ui& ui, jvr_tools::Kind kind,
                     const std::shared_ptr<jvr_engine::rt::Runtime>& runtime);
  void start_lookup(tk::Ui& ui, const std::shared_ptr<jvr_engine::rt::Runtime>& runtime);
  void take_answers(tk::Ui& ui);
  void take_lookup(tk::Ui& ui);
  void ask_many(tk::Ui& ui);
  bool can_download() const;
  std::optional<VideoResult> result() const;
  dialogs::Outcome<dialogs::Nothing> body(tk::Ui& ui, float width, tk::Pos2 corner,
                                          const std::shared_ptr<jvr_engine::rt::Runtime>& runtime);
  void quality_list(tk::Ui& ui, tk::Rect box);
};

}  // namespace skerrydownloadmanager::videodlg
