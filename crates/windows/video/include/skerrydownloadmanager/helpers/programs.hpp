#pragma once
// "Helpers": which copy of yt-dlp, ffmpeg and gallery-dl is used, another program picked in
// its place, or the program's own copy again.

#include <array>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "jvr_toolkit/ui.hpp"
#include "jvr_tools/installed.hpp"

namespace jvr_engine::rt {
class Runtime;
}

namespace skerrydownloadmanager::helpers {

// A worker's end: nothing, or its failure sentence.
struct Answer {
  std::mutex lock;
  std::optional<std::optional<std::string>> done;
};

class Programs {
 public:
  std::optional<std::filesystem::path> dir;
  std::array<std::optional<jvr_tools::Installed>, 3> installed;
  std::optional<std::string> error;
  std::optional<std::pair<jvr_tools::Kind, std::shared_ptr<Answer>>> checking;
  std::optional<std::pair<jvr_tools::Kind, std::shared_ptr<Answer>>> installing;

  static Programs make();
  // What each helper resolves to now.
  void look();
  // True once the user closed the window.
  bool show(tk::Ui& main, const std::shared_ptr<jvr_engine::rt::Runtime>& runtime);
  void install_own(jvr_tools::Kind kind, tk::Ui& ui,
                   const std::shared_ptr<jvr_engine::rt::Runtime>& runtime);

 private:
  bool body(tk::Ui& ui, float width, tk::Pos2 corner,
            const std::shared_ptr<jvr_engine::rt::Runtime>& runtime);
};

}  // namespace skerrydownloadmanager::helpers
