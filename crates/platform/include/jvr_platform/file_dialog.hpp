#pragma once
// The desktop's own file dialog (zenity), run as a child process on the calling thread until
// the user closes it. Another thread may end it early through a DialogStop.

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "jvr_platform/desktop_log.hpp"

namespace jvr_platform {

// Ends the dialog that runs under it, now or as soon as it starts.
class DialogStop {
 public:
  void stop();
  bool stopped() const;

 private:
  friend class FileDialog;
  mutable std::mutex mutex_;
  pid_t child_ = -1;
  bool stopped_ = false;
};

struct DialogFilter {
  std::string label;
  std::vector<std::string> extensions;  // without dots; "*" is every file
};

class FileDialog {
 public:
  enum class Mode : std::uint8_t { open_file, open_folder, save_file };

  FileDialog& set_title(std::string title);
  FileDialog& set_folder(std::filesystem::path folder);
  FileDialog& add_filter(std::string label, std::vector<std::string> extensions);
  FileDialog& set_file_name(std::string name);

  // Each shows the dialog and waits for it: the chosen path, none when cancelled, stopped or
  // when no dialog could be shown.
  std::optional<std::filesystem::path> open_file(DialogStop* stop = nullptr) const;
  std::optional<std::filesystem::path> open_folder(DialogStop* stop = nullptr) const;
  std::optional<std::filesystem::path> save_file(DialogStop* stop = nullptr) const;
  std::optional<std::filesystem::path> run(Mode mode, DialogStop* stop = nullptr) const;

  // The program's arguments for the mode, the program's name first.
  std::vector<std::string> arguments(Mode mode) const;

  const std::optional<std::string>& title() const { return title_; }
  const std::optional<std::filesystem::path>& folder() const { return folder_; }
  const std::vector<DialogFilter>& filters() const { return filters_; }
  const std::optional<std::string>& file_name() const { return file_name_; }

 private:
  std::optional<std::string> title_;
  std::optional<std::filesystem::path> folder_;
  std::vector<DialogFilter> filters_;
  std::optional<std::string> file_name_;
};

// Where the dialogs' warnings go; standard error until set.
void set_file_dialog_log(Log log);

}  // namespace jvr_platform
