#pragma once
// "Download File Info": the window every new download passes through before it joins the
// list. It shows the address, the category and the destination, asks the server about the
// file in the background and ends with "Start Download", "Download Later" or Cancel.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "jvr_engine/url/url.hpp"
#include "jvr_ipc/command.hpp"
#include "jvr_toolkit/images.hpp"
#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/categories/category.hpp"
#include "skerrydownloadmanager/debrid/route.hpp"
#include "skerrydownloadmanager/dialogs/held.hpp"
#include "skerrydownloadmanager/dialogs/outcome.hpp"
#include "skerrydownloadmanager/dialogs/save_as.hpp"
#include "skerrydownloadmanager/launch/launch.hpp"
#include "skerrydownloadmanager/model/item.hpp"
#include "skerrydownloadmanager/model/new_download.hpp"
#include "skerrydownloadmanager/model/texts.hpp"
#include "skerrydownloadmanager/whereis/seen.hpp"

namespace skerrydownloadmanager::dialogs {
template <typename T>
struct FolderGate;
}  // namespace skerrydownloadmanager::dialogs

namespace jvr_engine::rt {
class Runtime;
}
namespace jvr_engine::download {
struct KeptAnswer;
}

namespace skerrydownloadmanager::dialogs {

enum class Start : std::uint8_t { Now, Later };

// What the window shows of the server's answer.
struct ProbeFacts {
  std::optional<std::uint64_t> size;
  jvr_engine::url::Url url;  // after redirects
  std::string name;          // cleaned already
  // The server that answered; none for facts the browser gave.
  std::optional<whereis::Seen> server;
  bool operator==(const ProbeFacts&) const = default;
};
// The probe's answer: the facts with the open answer to go on from, or the user's sentence.
struct ProbeAnswer {
  ProbeFacts facts;
  std::shared_ptr<jvr_engine::download::KeptAnswer> kept;
};
using Probed = std::variant<ProbeAnswer, std::string>;
struct ProbeSlot {
  std::mutex lock;
  std::optional<Probed> result;
};

// Asks the server about the address on the runtime, detached; the slot gets the answer and
// the context a repaint. A slot nobody holds any more takes the answer to nowhere.
std::shared_ptr<ProbeSlot> start_probe(const std::shared_ptr<jvr_engine::rt::Runtime>& runtime,
                                       tk::RepaintHandle repaint, const jvr_engine::url::Url& url,
                                       const model::RequestParts& request);

// What the window starts from.
struct FileInfoStart {
  std::function<model::RequestParts(const jvr_engine::url::Url&, const std::optional<model::Login>&,
                                    const jvr_ipc::Command&, bool)>
      request_for;
  std::shared_ptr<jvr_engine::rt::Runtime> runtime;
  tk::RepaintHandle repaint;
  jvr_engine::url::Url url;
  jvr_ipc::Command command;
  std::optional<model::Login> login;
  std::filesystem::path download_root;
  model::CategoryDirs category_dirs;
  std::vector<std::string> folder_history;
  bool remember = false;
  std::optional<model::Replacing> replaces;
  debrid::Route route;
};

struct FileInfo {
  std::shared_ptr<jvr_engine::rt::Runtime> runtime;
  tk::RepaintHandle repaint;
  model::RequestParts request;
  jvr_ipc::Command command;
  std::optional<std::uint64_t> early;  // the download already started for this window
  std::shared_ptr<jvr_engine::download::KeptAnswer> kept;
  std::optional<std::variant<ProbeFacts, std::string>> answer;
  jvr_engine::url::Url url;
  std::string save_as;
  std::string description;
  std::string url_text;
  std::filesystem::path download_root;
  model::CategoryDirs category_dirs;
  std::vector<std::string> folder_history;
  std::optional<model::Login> login;
  // The old row the download takes the place of once it completes.
  std::optional<model::Replacing> replaces;
  Held<FolderGate<Start>> gate{nullptr, nullptr};
  std::optional<std::string> route_label;
  SaveAsPlace place;
  model::Category category;
  debrid::Route route;
  std::shared_ptr<ProbeSlot> probe;
  launch::Asked<std::filesystem::path, bool> dir_check;
  std::size_t waiting = 0;  // further new downloads behind this one
  // The categories as the list offers them, read once a window.
  std::vector<model::Category> category_list;
  std::vector<std::string> category_names;
  std::shared_ptr<tk::Images> images;  // the file-type icon's
  bool remember = false;
  bool bad_address = false;
  bool focus_sent = false;
  bool name_chosen = false;
  bool category_open = false;
  bool history_open = false;
  bool add_category = false;    // one-shot: "+" asked for a new category
  bool asking = false;          // the cancel-waiting question is open
  bool cancel_waiting = false;  // it was answered yes
  bool direct = false;

  // The record as it opens: its name, category and destination, and the probe started
  // unless the browser gave a usable name.
  static FileInfo open(FileInfoStart from);

  Outcome<Start> show(tk::Ui& main);
  // Whether the window waits on its question to create the missing folder.
  bool asks_to_create_folder() const;

  std::filesystem::path dest() const { return resolve_path(save_as); }
  bool probed() const;
  std::optional<std::uint64_t> size() const;
  bool name_guessed() const;
  std::shared_ptr<jvr_engine::download::KeptAnswer> take_kept() { return std::exchange(kept, {}); }
  bool folder_found();
  // The category and the Save As folder as written, while the remember box is ticked.
  std::optional<std::pair<model::Category, std::string>> remembered() const;
  void set_category(const model::Category& chosen);
  void set_folder(std::string_view folder);
  void look_again();
  // A path the save picker handed back.
  void set_saved(const std::filesystem::path& chosen);
  // The address box changed.
  void url_edited();
  // The body, in the window's own pass.
  Outcome<Start> dialog(tk::Ui& ui, float width, tk::Pos2 corner);

  // The request for an address, its login, command and route choice: the controller's rules,
  // for an address that moved to another site.
  std::function<model::RequestParts(const jvr_engine::url::Url&, const std::optional<model::Login>&,
                                    const jvr_ipc::Command&, bool)>
      request_for;

 private:
  // Takes the probe's answer when it came.
  void take_answer();
  std::string file_name_of_save_as() const;
  // The Save As text names a file, and not an existing folder.
  bool usable_name(tk::Ui& ui);
};

using model::dialog_size;

}  // namespace skerrydownloadmanager::dialogs
