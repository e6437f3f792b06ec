#pragma once
// System file pickers that never block a frame: a window asks under a key, the starter
// plug-in opens the dialog on a thread of its own at the start of a later root pass, and the
// window collects the answer once under the same key.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "jvr_platform/file_dialog.hpp"
#include "jvr_toolkit/plugin.hpp"
#include "jvr_toolkit/ui.hpp"

namespace skerrydownloadmanager::winui {

using PickAnswer = std::optional<std::filesystem::path>;
// Builds and runs the dialog on the picker's thread; the stop ends it early.
using PickJob = std::move_only_function<PickAnswer(jvr_platform::DialogStop&)>;

// A dialog with the title as the system draws it, and nothing else set.
jvr_platform::FileDialog file_dialog(std::string_view title);

// Queues a picker under the key, tied to the window of this pass; nothing while a picker of
// that key is open or its answer is not collected.
void start_pick(tk::Ui& ui, std::string_view key, PickJob job);
// The answer of the picker of that key, once: none while it is open, when it was cancelled
// or when none ran.
PickAnswer picked(tk::Ui& ui, std::string_view key);
// As `picked`, but tells an ended picker from one still open: none while it is open; else its
// answer, once (empty when it was cancelled, or when no picker of that key is open).
std::optional<PickAnswer> answered(tk::Ui& ui, std::string_view key);

// Starts queued pickers in the root pass, two frames after the last menu was drawn. Ends
// the pickers still open and waits for their threads when the toolkit goes.
class PickStarter final : public tk::Plugin {
 public:
  static constexpr std::string_view kName = "jvr-system-dialogs";
  std::string_view name() const { return kName; }

  PickStarter() = default;
  ~PickStarter() override;
  PickStarter(const PickStarter&) = delete;
  PickStarter& operator=(const PickStarter&) = delete;

  void on_begin_pass(tk::Ui& ui) override;
  // Ends the pickers of windows the frame no longer showed.
  void on_end_pass(tk::Ui& ui) override;
  // How many pickers it has started so far.
  std::uint64_t started() const { return started_; }

 private:
  struct Running {
    std::shared_ptr<jvr_platform::DialogStop> stop;
    std::shared_ptr<std::atomic<bool>> finished;
    std::jthread thread;
  };
  std::vector<Running> running_;
  std::uint64_t started_ = 0;
};

// The pickers of the program by key.
enum class PickKind : std::uint8_t { open_file, open_folder, save_file };
struct PickRequest {
  PickKind kind = PickKind::open_file;
  std::optional<std::string> title;  // translated; none keeps the system's default title
  std::vector<jvr_platform::DialogFilter> filters;
  std::optional<std::filesystem::path> folder;
  std::optional<std::string> file_name;
};
// The fixed parts of the picker under the key (its kind, title, filters and fixed file
// name); "move-to-", "sound-" and "helper-" keys take the rest of the key. None for a key
// the program does not use.
std::optional<PickRequest> picker(std::string_view key);
// Sets the start folder when the text names an existing folder.
void folder_if_exists(PickRequest& request, std::string_view text);
// The folder of a file path, "." when it has none.
std::filesystem::path folder_of(const std::filesystem::path& file);
// The job that shows the request's dialog.
PickJob job_of(PickRequest request);

// "app-move-many": the folder of the first movable download's file; JVR_TEST_MOVE_TO, when
// set, is the answer and no dialog shows.
PickJob move_many_job(std::filesystem::path first_file);
// The same, starting in the folder.
PickJob move_many_job_in(std::filesystem::path folder);
// The folder picker of the key ("app-move-many", "move-to-{id}") starting in the folder;
// JVR_TEST_MOVE_TO, when set, is the answer and no dialog shows.
PickJob move_job(std::string_view key, std::filesystem::path folder);
// "file-info-save-as": the suggested name, the folder field's text.
PickJob save_as_job(std::string suggested, std::string_view folder_text);
// The chosen path with its file name cleaned and the suggestion's extension added when the
// chosen name has none.
std::filesystem::path save_as_answer(const std::filesystem::path& chosen,
                                     std::string_view suggested);

}  // namespace skerrydownloadmanager::winui
