#pragma once
// The add-torrent window: the source looked up, its files as a tree with check boxes, the
// save folder, the rename row and the piece order; it answers once with a `TorrentAdd`.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "jvr_platform/clipboard.hpp"
#include "jvr_toolkit/images.hpp"
#include "jvr_toolkit/repaint.hpp"
#include "jvr_toolkit/ui.hpp"
#include "jvr_torrent/meta.hpp"
#include "skerrydownloadmanager/dialogs/existing_files.hpp"
#include "skerrydownloadmanager/dialogs/held.hpp"
#include "skerrydownloadmanager/dialogs/outcome.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"
#include "skerrydownloadmanager/model/new_download.hpp"
#include "skerrydownloadmanager/settings/settings.hpp"
#include "skerrydownloadmanager/torrent_rename/rename_row.hpp"
#include "skerrydownloadmanager/torrentdlg/torrent_add.hpp"
#include "skerrydownloadmanager/torrents/act.hpp"
#include "skerrydownloadmanager/winui/painted_rows.hpp"

namespace skerrydownloadmanager::dialogs {
template <typename T>
struct FolderGate;
}  // namespace skerrydownloadmanager::dialogs

namespace jvr_torrent {
struct Lookup;
}
namespace skerrydownloadmanager::torrents {
class Host;
struct LookupSlot;
}  // namespace skerrydownloadmanager::torrents
namespace jvr_engine::rt {
class Runtime;
}

namespace skerrydownloadmanager::torrentdlg {

struct Node {
  bool is_file = false;
  std::size_t file = 0;  // the file's index in the torrent's whole list, for a file node
  std::string name;
  std::vector<std::size_t> children;  // in display order
  std::vector<std::size_t> files;     // every file at or below, padding files left out
  std::size_t depth = 0;
  std::uint64_t size = 0;
};

// The tree of the torrent's files; node 0 is the top row.
std::vector<Node> build_tree(const jvr_torrent::Meta& meta);
// The node indexes of the rows shown, top first.
std::vector<std::size_t> visible_rows(const std::vector<Node>& nodes,
                                      const std::vector<bool>& expanded);
// 0: none of the files wanted, 1: some, 2: all.
int tri_state(const std::vector<std::size_t>& files, const std::vector<bool>& wanted);

// What a magnet look-up has found so far, as the status page reads it.
struct LookupCounts {
  std::size_t trackers = 0;
  bool dht = false;
  std::size_t dht_nodes = 0;
  std::size_t from_trackers = 0;
  std::size_t from_dht = 0;
  std::size_t from_local = 0;
  std::size_t found = 0;
  std::size_t connected = 0;
};
struct LookupLines {
  std::string status;
  std::string detail;
  std::optional<std::string> hint;
};
LookupLines lookup_lines(const LookupCounts& counts, std::optional<std::uint64_t> seconds);

// The spinning busy mark, turning while it is drawn.
void spinner(tk::Ui& ui, float cx, float cy, float r);

struct TorrentDialog {
  enum class Now : std::uint8_t { undecided, no, yes };

  winui::PaintedRowsState tree_state;
  torrent_rename::TorrentRenamePlugin rename;
  std::optional<model::RequestParts> request;
  std::string source;
  std::string folder;
  std::filesystem::path downloads;
  settings::CategoryDirs category_dirs;
  std::vector<bool> wanted;
  std::vector<Node> nodes;
  std::vector<bool> expanded;
  std::optional<jvr_torrent::Meta> meta;
  std::optional<std::string> error;
  dialogs::Held<dialogs::FolderGate<dialogs::Nothing>> folder_gate{nullptr, nullptr};
  dialogs::FilesGate<dialogs::Nothing> files_gate;
  std::optional<std::chrono::steady_clock::time_point> started;
  torrents::Keep known_hashes;
  std::shared_ptr<torrents::Host> host;
  std::shared_ptr<torrents::LookupSlot> lookup_slot;
  std::shared_ptr<jvr_torrent::Lookup> lookup;
  // A clipboard read for a window opened without a source.
  std::optional<jvr_platform::clipboard::Prefill> prefill;
  bool folder_edited = false;
  bool from_magnet = false;
  bool focus_sent = false;
  bool in_order = false;
  Now now = Now::undecided;
  std::shared_ptr<tk::Images> icons;

  dialogs::Outcome<TorrentAdd> show(tk::Ui& main, jvr_engine::rt::Runtime& runtime);
  dialogs::Outcome<dialogs::Nothing> body(tk::Ui& ui, float width, tk::Pos2 corner,
                                          jvr_engine::rt::Runtime& runtime);
  void look_up(jvr_engine::rt::Runtime& runtime, const tk::RepaintHandle& repaint);
  void file_list(tk::Ui& ui, tk::Rect box);
  // The chosen files: none when every file but the padding ones is wanted.
  std::optional<std::vector<std::uint64_t>> chosen() const;
  // Gives the running look-up up, as a Stop or the window's close does.
  void stop_look_up();

 private:
  void apply_rename();
  std::filesystem::path torrents_folder() const;
};

}  // namespace skerrydownloadmanager::torrentdlg
