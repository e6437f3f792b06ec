#pragma once
// The application's side of archive extraction: which downloads make one archive, one job per
// archive run at a time on a worker thread, and every result turned into lines of the log.

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "jvr_engine/url/url.hpp"
#include "jvr_extract/records.hpp"
#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/dialogs/outcome.hpp"
#include "skerrydownloadmanager/extractq/programs.hpp"
#include "skerrydownloadmanager/model/item.hpp"
#include "skerrydownloadmanager/settings/settings.hpp"

namespace skerrydownloadmanager::extractq {

// One archive to extract; the first id's download receives every note.
struct Job {
  std::vector<std::uint64_t> ids;
  std::filesystem::path archive;
  std::vector<std::filesystem::path> volumes;
  std::optional<std::string> password;
  bool delete_after = false;
  bool in_place = false;
  bool again = false;  // asked for with "Extract" rather than after a download finished
  jvr_extract::Layout layout = jvr_extract::Layout::FolderWhenSeveral;
  jvr_engine::url::Url url;
  std::optional<std::string> referrer;
};

enum class Trash : std::uint8_t { Moved, NotMoved, NotAttempted };

using Outcome = std::pair<jvr_extract::Result<jvr_extract::Report>, Trash>;

// What the worker hands back, written once.
struct Slot {
  std::mutex lock;
  std::optional<Outcome> outcome;
};

struct Running {
  Job job;
  std::shared_ptr<Slot> slot;
  std::shared_ptr<std::atomic<bool>> stop;
};

// The password prompt's state while it is open.
struct PasswordDialog {
  Job job;
  std::string text;
  bool wrong = false;
  bool focused = false;

  // Done with the typed password, done with none when cancelled, or closed.
  dialogs::Outcome<std::optional<std::string>> show(tk::Ui& main, std::string_view name);
};

// The prompt saying 7-Zip is needed.
struct ToolDialog {
  std::string name;

  // "Get 7-Zip" opens the 7-Zip site and keeps the window; OK ends it.
  dialogs::Outcome<std::monostate> show(tk::Ui& main) const;
};

class Extracts {
 public:
  Extracts() = default;
  Extracts(Extracts&&) = default;
  Extracts& operator=(Extracts&&) = default;
  ~Extracts() { stop(); }

  void finished(std::uint64_t id, const std::vector<model::Item>& items,
                const settings::Settings& settings);
  // The same for a row of `items` found already: no search of a long list.
  void finished(const model::Item& row, const std::vector<model::Item>& items,
                const settings::Settings& settings);
  void offer(const model::Item& item, const std::vector<model::Item>& items,
             const settings::Settings& settings, bool again);
  // At the start: extractions the program's last run was cut off in are cleared away and, for
  // the downloads they came from, noted and queued again.
  void resume_cut_off(std::vector<model::Item>& items, const settings::Settings& settings);
  bool extracting(std::uint64_t id) const;
  void answer(std::optional<std::string> password);
  void forget(const std::vector<std::uint64_t>& ids);
  void stop();
  // True when a result was taken in or a job started.
  bool poll(std::vector<model::Item>& items);
  bool busy() const { return running.has_value() || !jobs.empty(); }
  // A save of the list was queued: the results noted so far go with it.
  void saving(std::uint64_t save);
  // The saves up to this one are written: the records of the results they hold go.
  void saved(std::uint64_t save);

  std::deque<Job> jobs;
  std::optional<Running> running;
  std::optional<PasswordDialog> asking;
  // Archives that need a password while the prompt asks for another's, asked for in turn.
  std::deque<PasswordDialog> waiting;
  std::optional<ToolDialog> tool;
  std::set<std::filesystem::path> offered;
  bool told = false;
  // The records of placed results whose notes are in the list but not yet on disk, each with
  // the save that holds them (0: none queued yet).
  std::vector<std::pair<std::filesystem::path, std::uint64_t>> records;

 private:
  void finish(Outcome outcome, const Job& job, std::vector<model::Item>& items);
};

// Whether the file name is one this program extracts: a split volume or an archive ending.
bool archive_name(std::string_view file_name);
// The user's sentence for a failed extraction of the archive named.
std::string failed(std::string_view name, const jvr_extract::Error& error);
// The downloads that are volumes of the same archive as item, by volume number.
std::vector<std::pair<std::uint32_t, const model::Item*>> volume_set(
    const model::Item& item, const std::vector<model::Item>& items);
// Moves the files to the trash of the file system each lies on; false when one could not go
// there: it and the ones after it stay.
bool to_trash(const std::vector<std::filesystem::path>& paths);
jvr_extract::Result<jvr_extract::Report> run(const Job& job,
                                             std::shared_ptr<const std::atomic<bool>> stop);
Running start(Job job);

}  // namespace skerrydownloadmanager::extractq
