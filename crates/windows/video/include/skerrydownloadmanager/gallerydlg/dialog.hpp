#pragma once
// "Download a gallery": a page of pictures checked with gallery-dl on a thread of its own, the
// folder and the most files to fetch, and the gallery download it hands the controller.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "jvr_engine/url/url.hpp"
#include "jvr_toolkit/ui.hpp"
#include "jvr_tools/installed.hpp"
#include "skerrydownloadmanager/dialogs/held.hpp"
#include "skerrydownloadmanager/dialogs/outcome.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"
#include "skerrydownloadmanager/helpers/programs.hpp"

namespace skerrydownloadmanager::dialogs {
template <typename T>
struct FolderGate;
}  // namespace skerrydownloadmanager::dialogs

namespace jvr_engine::rt {
class Runtime;
}

namespace skerrydownloadmanager::gallerydlg {

struct GalleryAdd {
  std::optional<std::uint64_t> limit;
  jvr_engine::url::Url url;
  std::filesystem::path folder;  // the Save-to folder joined with `name`
  std::string name;
  bool start_now = true;
};

// A worker's answer, taken in by the window: T, or the sentence of a failure.
template <typename T>
struct Slot {
  std::mutex lock;
  std::optional<std::variant<T, std::string>> answer;
};

class GalleryDialog {
 public:
  std::string page;
  std::string folder;
  std::string limit;
  // The last address gallery-dl was asked about, and whether it reads it.
  std::optional<std::pair<std::string, bool>> checked;
  // The address whose check failed: asked again only once the address is edited.
  std::optional<std::string> failed_for;
  std::optional<std::string> error;
  // None: not looked up yet; inside, none: not installed.
  std::optional<std::optional<jvr_tools::Installed>> tool;
  std::shared_ptr<Slot<jvr_tools::Installed>> install;
  std::shared_ptr<Slot<bool>> checking;
  std::string checking_for;
  std::optional<bool> start_now;
  std::optional<helpers::Programs> helpers;
  dialogs::Held<dialogs::FolderGate<GalleryAdd>> folder_gate{nullptr, nullptr};
  bool focused = false;

  GalleryDialog(const std::filesystem::path& save_to, std::string address);

  dialogs::Outcome<GalleryAdd> show(tk::Ui& main,
                                    const std::shared_ptr<jvr_engine::rt::Runtime>& runtime);

 private:
  void take_answers();
  dialogs::Outcome<dialogs::Nothing> body(tk::Ui& ui, float width, tk::Pos2 corner,
                                          const std::shared_ptr<jvr_engine::rt::Runtime>& runtime);
  std::optional<GalleryAdd> result() const;
};

}  // namespace skerrydownloadmanager::gallerydlg
