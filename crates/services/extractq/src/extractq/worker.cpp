// One job run on a worker thread: the extraction's policy, the outside programs, the trash.
#include <cstdlib>
#include <system_error>

#include "extractq/limits.hpp"
#include "jvr_crash/logs/fault.hpp"
#include "jvr_engine/disk/volume.hpp"
#include "jvr_extract/extract.hpp"
#include "jvr_platform/data_dir.hpp"
#include "kiln_tasks/thread.hpp"
#include "skerrydownloadmanager/extractq/extractq.hpp"
#include "skerrydownloadmanager/trash/trash.hpp"
#include "skerrydownloadmanager/webmark/webmark.hpp"

namespace skerrydownloadmanager::extractq {
namespace {

namespace fs = std::filesystem;

// Adds up what can be read: a path whose size can't be had counts as 0, and so does an empty list.
// run bases the extraction's limits on this sum.
std::uint64_t file_bytes(const std::vector<fs::path>& paths) {
  std::uint64_t sum = 0;
  for (const fs::path& path : paths) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (!ec) sum += size;
  }
  return sum;
}

// The body of the worker thread. It extracts, then moves the volumes to the trash if the job wants
// that, and stores both results in the slot in one step at the end, so whoever takes the slot's
// lock sees no half-finished outcome.
void work(Job job, std::shared_ptr<Slot> slot, std::shared_ptr<std::atomic<bool>> stop) {
  Outcome outcome{std::unexpected(jvr_extract::Error::Stopped{}), Trash::NotAttempted};
  try {
    outcome.first = run(job, stop);
  } catch (...) {
    // Reported as damage, so why gives the user the sentence for a damaged archive. This catch
    // covers run alone; what is thrown further down reaches the failed handler set up in start.
    outcome.first = std::unexpected(jvr_extract::Error::Damaged{"the decoder failed"});
  }
  // The volumes stay where they are, and the result stays NotAttempted, after an error, after a
  // report that says in_place, or when the job doesn't ask for deletion.
  if (outcome.first && !outcome.first->in_place && job.delete_after) {
    std::vector<fs::path> there;
    for (const fs::path& volume : job.volumes) {
      std::error_code ec;
      // symlink_status looks at the link itself, so a dangling link still counts as there. A
      // volume that is already gone is left out and can't make to_trash fail.
      if (fs::exists(fs::symlink_status(volume, ec))) there.push_back(volume);
    }
    outcome.second = to_trash(there) ? Trash::Moved : Trash::NotMoved;
  }
  std::lock_guard guard(slot->lock);
  slot->outcome = std::move(outcome);
}

}  // namespace

// True means that every path was taken. The first failure ends the loop, and the paths before it
// stay moved.
bool to_trash(const std::vector<fs::path>& paths) {
  // A folder from trash_hook takes the place of the bins; an unset or empty one leaves the choice
  // to them.
  if (auto folder = trash_hook(); folder && !folder->empty()) {
    std::error_code ec;
    fs::create_directories(*folder, ec);
    if (ec) return false;
    for (const fs::path& path : paths) {
      fs::rename(path, fs::path(*folder) / path.filename(), ec);
      if (ec) return false;
    }
    return true;
  }
  // A volume that no trash takes is kept, never deleted.
  trash::Bins bins;
  for (const fs::path& path : paths) {
    if (!bins.put(path)) return false;
  }
  return true;
}

jvr_extract::Result<jvr_extract::Report> run(const Job& job,
                                             std::shared_ptr<const std::atomic<bool>> stop) {
  const fs::path target = job.archive.parent_path();
  // The limits come from the size of all volumes together, not from the first file alone.
  const Limits limits = limits_for(file_bytes(job.volumes), target);
  auto hook = webmark::mark_hook(job.url, job.referrer);
  std::optional<fs::path> runs;
  if (const auto data = jvr_platform::data_dir()) runs = *data / "mossbrook-runs";
  const jvr_extract::Policy policy{.target = target,
                                   .password = job.password,
                                   .seven_zip = seven_zip(),
                                   .mossbrook = mossbrook(),
                                   .runs = runs,
                                   .mark = [hook](const fs::path& path) { hook(path); },
                                   .max_bytes = limits.max_bytes,
                                   .max_entries = limits.max_entries,
                                   .max_depth = limits.max_depth,
                                   .stop = std::move(stop),
                                   .in_place = job.in_place,
                                   .layout = job.layout,
                                   .keep_result = true};
  return jvr_extract::extract(job.archive, policy);
}

// The returned Running shares its slot and stop flag with the thread, which gets its own copy of
// the job. Shared ownership keeps both alive for the thread even if the caller drops the Running
// first.
Running start(Job job) {
  Running running{std::move(job), std::make_shared<Slot>(),
                  std::make_shared<std::atomic<bool>>(false)};
  // A job that throws past the decoder's own catch, or gets no thread, ends as an I/O failure.
  auto failed = [slot = running.slot](const kiln_tasks::Fault& fault) {
    jvr_crash::logs::log_fault(fault);
    // Having no thread is told apart as "try again"; other faults count as an I/O error. Both
    // reach the user through the "disk error" branch of why.
    const std::errc kind = fault.kind == kiln_tasks::Fault::Kind::NoThread
                               ? std::errc::resource_unavailable_try_again
                               : std::errc::io_error;
    std::lock_guard guard(slot->lock);
    slot->outcome = Outcome{std::unexpected(jvr_extract::Error::Io{
                                kiln_os::IoError::with(std::make_error_code(kind), fault.text())}),
                            Trash::NotAttempted};
  };
  kiln_tasks::start_detached("extract", std::move(failed), work, running.job, running.slot,
                             running.stop);
  return running;
}

}  // namespace skerrydownloadmanager::extractq
