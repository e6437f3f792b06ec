// Which downloads make one archive, when it is queued, and what its result becomes.
#include <algorithm>
#include <unordered_set>

#include "jvr_crash/logs/logs.hpp"
#include "jvr_extract/extract.hpp"
#include "jvr_extract/volumes.hpp"
#include "kiln_i18n/fill.hpp"
#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/extractq/extractq.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"

namespace skerrydownloadmanager::extractq {
namespace {

namespace fs = std::filesystem;
namespace volumes = jvr_extract::volumes;

// Two downloads without a package both give an empty optional and compare equal, so they count as
// belonging together in volume_set.
std::optional<std::uint64_t> package_of(const model::Item& item) {
  if (!item.package) return std::nullopt;
  return item.package->id;
}

// The pointer leads into the vector and holds until the vector is changed. Null means the download
// has left the list, which callers must expect while a job runs.
model::Item* find(std::vector<model::Item>& items, std::uint64_t id) {
  auto it = std::ranges::find(items, id, &model::Item::id);
  return it == items.end() ? nullptr : &*it;
}

// Any value other than 1 or 2, including one no setting uses, falls back to a folder when there
// are several entries.
jvr_extract::Layout layout_of(std::uint8_t setting) {
  switch (setting) {
    case 1:
      return jvr_extract::Layout::AlwaysFolder;
    case 2:
      return jvr_extract::Layout::Straight;
    default:
      return jvr_extract::Layout::FolderWhenSeveral;
  }
}

auto& extract_log() {
  static auto logger = jvr_crash::logs::logger("skerrydownloadmanager::extractq");
  return logger;
}

// The number the last part of an Info-ZIP set takes in its set: after every other part.
constexpr std::uint32_t kInfoZipLast = UINT32_MAX;

// Quotes and backslashes get a backslash before them, so a name such as a"b is logged as "a\"b"
// and its end stays clear.
std::string in_quotes(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

namespace {

// The notes of a result placed, on the row that got the run's first note.
void note_placed(model::Item& row, const jvr_extract::Report& report, Trash trash) {
  // Shared by finish and resume_cut_off, so a result placed before a restart reads like a fresh
  // one. The count picks the singular or plural form first, then the folder is filled in.
  row.note(kiln_i18n::fill(
      i18n::tn(report.files, "Extracted {n} file to {folder}", "Extracted {n} files to {folder}"),
      {{"folder", i18n::ltr(report.folder.string())}}));
  if (!report.skipped.empty()) {
    row.note(i18n::tn(report.skipped.size(),
                      "{n} entry was left out (a link, or a name leading outside the folder)",
                      "{n} entries were left out (links, or names leading outside the folder)"));
    // A result kept over a restart has the count only: its names were logged before.
    for (const auto& skipped : report.skipped) {
      if (skipped.name.empty()) continue;
      extract_log().info("extract: left out {}: {}", in_quotes(skipped.name), skipped.reason);
    }
  }
  if (report.renamed > 0) {
    row.note(i18n::tn(report.renamed,
                      "{n} file had the name of a file there already and was numbered",
                      "{n} files had the name of a file there already and were numbered"));
  }
  if (report.in_place) {
    row.note(std::string(
        i18n::t("Mossbrook extracted it in place: the archive was removed as its files came out")));
  }
  if (report.left_in) {
    row.note(kiln_i18n::fill(i18n::t("The entries left out are still in {folder}"),
                             {{"folder", i18n::ltr(report.left_in->string())}}));
  }
  // NotAttempted adds no line, and it is what resume_cut_off passes.
  if (trash == Trash::Moved)
    row.note(std::string(i18n::t("The archive was moved to the Recycle Bin")));
  if (trash == Trash::NotMoved) {
    row.note(
        std::string(i18n::t("The archive could not be moved to the Recycle Bin: it was kept")));
  }
}

}  // namespace

// The result is sorted, with one entry for each number, and points into items. The item must
// itself be in items, since the loop finds it again there. For site.zip beside site.z01 and
// site.z02 the numbers are 1, 2 and kInfoZipLast, which puts the .zip at the back.
std::vector<std::pair<std::uint32_t, const model::Item*>> volume_set(
    const model::Item& item, const std::vector<model::Item>& items) {
  // This key serves for its base and naming alone; the 0 given to a .zip below is never read as a
  // volume number.
  auto key = volumes::volume_key(item.file_name);
  // A ZIP may be the last part of an Info-ZIP set, whose name tells no number.
  const bool zip = !key && kiln_text::ascii_lower(item.file_name).ends_with(".zip");
  if (zip)
    key = volumes::VolumeKey{item.file_name.substr(0, item.file_name.size() - 4), 0,
                             volumes::Naming::InfoZip};
  // The number 1 lets a single archive pass the gap check in whole like a set of one.
  if (!key) return {{1, &item}};
  const fs::path folder = item.dest.parent_path();
  const std::string base = kiln_text::ascii_lower(key->base);
  std::vector<std::pair<std::uint32_t, const model::Item*>> set;
  for (const model::Item& other : items) {
    // Parts of the same name in another folder or another package are a different archive.
    if (other.dest.parent_path() != folder || package_of(other) != package_of(item)) continue;
    auto other_key = volumes::volume_key(other.file_name);
    if (!other_key && key->naming == volumes::Naming::InfoZip &&
        kiln_text::ascii_lower(other.file_name) == base + ".zip") {
      other_key = volumes::VolumeKey{key->base, kInfoZipLast, volumes::Naming::InfoZip};
    }
    if (!other_key || other_key->naming != key->naming ||
        kiln_text::ascii_lower(other_key->base) != base) {
      continue;
    }
    set.emplace_back(other_key->number, &other);
  }
  // A ZIP without parts in the list is an archive of its own.
  if (zip && set.size() == 1) return {{1, &item}};
  // The sort is stable, so when two downloads carry the same number the one earlier in the list is
  // kept.
  std::ranges::stable_sort(set, {}, &std::pair<std::uint32_t, const model::Item*>::first);
  const auto [first, last] =
      std::ranges::unique(set, {}, &std::pair<std::uint32_t, const model::Item*>::first);
  set.erase(first, last);
  return set;
}

namespace {

// Whether every volume of the set is in: numbered from 1 without a gap, and for an Info-ZIP set
// every part its last part declares, found among the downloads or on the disk beside it.
bool whole(const std::vector<std::pair<std::uint32_t, const model::Item*>>& set) {
  if (std::ranges::any_of(set, [](const auto& member) {
        return member.second->status != model::Status::Complete;
      })) {
    return false;
  }
  // The numbers are sorted and unique, so comparing them with their positions finds any gap: with
  // 1 and 3, the second is 3 where 2 is due.
  if (set.back().first != kInfoZipLast) {
    for (std::size_t i = 0; i < set.size(); ++i)
      if (set[i].first != i + 1) return false;
    return true;
  }
  const fs::path& zip = set.back().second->dest;
  // An unreadable count becomes 0, and then the parts listed set the range. With parts 1 and 3 and
  // the .zip, size minus one is 2; if 3 are declared, 1 to 3 are checked and part 2 must be on the
  // disk.
  const std::uint32_t declared = jvr_extract::volumes::parts_before(zip).value_or(0);
  for (std::uint32_t n = 1; n <= std::max<std::size_t>(declared, set.size() - 1); ++n) {
    if (std::ranges::find(set, n, &std::pair<std::uint32_t, const model::Item*>::first) !=
        set.end()) {
      continue;
    }
    std::error_code ec;
    // An error while looking counts as a missing part, so the archive waits.
    if (!fs::exists(jvr_extract::volumes::info_zip_part(zip, n), ec)) return false;
  }
  return true;
}

}  // namespace

void Extracts::finished(std::uint64_t id, const std::vector<model::Item>& items,
                        const settings::Settings& settings) {
  auto it = std::ranges::find(items, id, &model::Item::id);
  if (it != items.end()) finished(*it, items, settings);
}

void Extracts::finished(const model::Item& row, const std::vector<model::Item>& items,
                        const settings::Settings& settings) {
  // A package's own choice replaces the general setting, in both directions.
  const bool wanted = row.package ? row.package->extract : settings.extract_auto;
  if (wanted) offer(row, items, settings, false);
}

// Meant to be called as each volume finishes: the calls before the last one end at whole, and the
// one that completes the set queues the job.
void Extracts::offer(const model::Item& item, const std::vector<model::Item>& items,
                     const settings::Settings& settings, bool again) {
  if (item.status != model::Status::Complete || item.torrent || item.video ||
      !archive_name(item.file_name)) {
    return;
  }
  const auto set = volume_set(item, items);
  if (!whole(set)) return;
  const model::Item& first = *set.front().second;
  // An Info-ZIP set is opened at its last part, which holds the directory.
  const fs::path& archive = set.back().first == kInfoZipLast ? set.back().second->dest : first.dest;
  const bool queued = std::ranges::any_of(jobs, [&](const Job& j) { return j.archive == archive; });
  const bool runs = running && running->job.archive == archive;
  // Asking by hand forgets an earlier offer, so an archive already extracted can run again. While
  // it is queued or running the offer stands, and the insert below turns the request away.
  if (!queued && again && !runs) offered.erase(archive);
  if (!offered.insert(archive).second) return;
  Job job;
  // The ids keep the set's order, so the front one is the lowest volume, even for an Info-ZIP set
  // whose archive is the .zip at the back.
  for (const auto& [number, member] : set) {
    job.ids.push_back(member->id);
    job.volumes.push_back(member->dest);
  }
  job.archive = archive;
  // The password and the deletion follow the package where there is one; the in-place choice and
  // the layout come from the general settings either way.
  if (item.package) job.password = item.package->password;
  job.delete_after = item.package ? item.package->delete_after : settings.extract_delete;
  job.in_place = settings.extract_in_place;
  job.again = again;
  job.layout = layout_of(settings.extract_subfolder);
  job.url = first.url;
  job.referrer = first.referer;
  jobs.push_back(std::move(job));
}

// The folders are gathered in a set first, so one holding many archives is searched once.
void Extracts::resume_cut_off(std::vector<model::Item>& items, const settings::Settings& settings) {
  std::set<fs::path> folders;
  for (const model::Item& item : items) {
    if (item.status == model::Status::Complete && archive_name(item.file_name))
      folders.insert(item.dest.parent_path());
  }
  const std::string extracting(i18n::t("Extracting the archive..."));
  for (const fs::path& folder : folders) {
    for (jvr_extract::CutOff& run : jvr_extract::cut_off_runs(folder)) {
      auto row = std::ranges::find(items, run.archive, &model::Item::dest);
      if (row == items.end()) continue;
      if (run.placed) {
        // The notes go where the run's first note went, unless the list kept them already.
        const auto set = volume_set(*row, items);
        // volume_set gives const pointers, so the row is looked up again by id to be written to.
        model::Item* first = find(items, set.front().second->id);
        // If the starting note is still the last one, the result's notes never reached the saved
        // list. Any later note means they must not be added twice.
        if (first && !first->log.empty() && first->log.back().text == extracting) {
          note_placed(*first, *run.placed, Trash::NotAttempted);
        }
        // The record stays on disk until a save holding the notes is written, so another cut-off
        // before then can still find it.
        records.emplace_back(std::move(run.record), 0);
        continue;
      }
      row->note(kiln_i18n::fill(i18n::t("The extraction of {name} was cut off: it starts again"),
                                {{"name", run.archive.filename().string()}}));
      // Passing true queues the archive even where automatic extraction is off.
      offer(*row, items, settings, true);
    }
  }
}

// Entries that already have a save keep it. With records at 4 and 0, saving(5) gives 4 and 5, and
// saved(4) then removes just the first.
void Extracts::saving(std::uint64_t save) {
  for (auto& [record, at] : records)
    if (at == 0) at = save;
}

void Extracts::saved(std::uint64_t save) {
  std::erase_if(records, [&](const std::pair<fs::path, std::uint64_t>& kept) {
    // The 0 needs its own test: it is below every save number and would otherwise be removed
    // before its notes were written.
    if (kept.second == 0 || kept.second > save) return false;
    std::error_code ignored;
    fs::remove(kept.first, ignored);
    return true;
  });
}

bool Extracts::extracting(std::uint64_t id) const {
  return running && std::ranges::find(running->job.ids, id) != running->job.ids.end();
}

// Losing one volume drops the whole archive's job. A running job is just told to stop and stays in
// running until poll takes its outcome.
void Extracts::forget(const std::vector<std::uint64_t>& ids) {
  const std::unordered_set<std::uint64_t> leaving(ids.begin(), ids.end());
  const auto touches = [&](const Job& job) {
    return std::ranges::any_of(job.ids, [&](std::uint64_t id) { return leaving.contains(id); });
  };
  if (running && running->stop && touches(running->job)) running->stop->store(true);
  std::erase_if(jobs, touches);
  std::erase_if(waiting, [&](const PasswordDialog& d) { return touches(d.job); });
}

void Extracts::stop() {
  // Asks the worker to stop without waiting for it. A moved-from Extracts can still hold a running
  // whose stop pointer is null, and its destructor comes through here, hence the second test.
  if (running && running->stop) running->stop->store(true);
  jobs.clear();
}

void Extracts::answer(std::optional<std::string> password) {
  if (!asking) return;
  Job job = std::move(asking->job);
  asking.reset();
  // The next waiting prompt moves up before the password is looked at, so cancelling one archive
  // still brings up the next.
  if (!waiting.empty()) {
    asking = std::move(waiting.front());
    waiting.pop_front();
  }
  if (!password) return;
  job.password = std::move(password);
  // finish took the archive out of offered when it failed, so this insert succeeds unless it was
  // offered again in the meantime. The job goes to the front and is the next to start.
  if (offered.insert(job.archive).second) jobs.push_front(std::move(job));
}

// Takes in a finished result first and then starts the next job, so both can happen in one call
// while no two jobs run together.
bool Extracts::poll(std::vector<model::Item>& items) {
  bool changed = false;
  if (running) {
    std::optional<Outcome> outcome;
    {
      std::lock_guard guard(running->slot->lock);
      // The swap empties the slot under the lock; the notes and prompts are made after it is
      // released.
      outcome.swap(running->slot->outcome);
    }
    if (outcome) {
      Job job = std::move(running->job);
      running.reset();
      finish(std::move(*outcome), job, items);
      changed = true;
    }
  }
  if (!running && !jobs.empty()) {
    Job job = std::move(jobs.front());
    jobs.pop_front();
    // A missing row costs the job its note, not its run.
    if (model::Item* row = find(items, job.ids.front())) {
      row->note(std::string(i18n::t("Extracting the archive...")));
    }
    running = start(std::move(job));
    changed = true;
  }
  return changed;
}

void Extracts::finish(Outcome outcome, const Job& job, std::vector<model::Item>& items) {
  const std::string name = job.archive.filename().string();
  model::Item* row = find(items, job.ids.front());
  const auto note = [&](std::string text) {
    if (row) row->note(std::move(text));
  };
  auto& [result, trash] = outcome;
  if (!result) {
    const jvr_extract::Error& error = result.error();
    // A failure makes the archive open to another offer. A success leaves it in offered, so the
    // automatic path does not extract it a second time.
    offered.erase(job.archive);
    note(failed(name, error));
    const bool wrong = error.is<jvr_extract::Error::WrongPassword>();
    if (wrong || error.is<jvr_extract::Error::NeedsPassword>()) {
      // The rejected password is put back into the box for correction. The job is copied whole, so
      // answer can queue it again with the new password.
      PasswordDialog prompt{job, wrong && job.password ? *job.password : std::string(), wrong};
      if (!asking) {
        asking = std::move(prompt);
      } else if (asking->job.archive != job.archive &&
                 std::ranges::none_of(waiting, [&](const PasswordDialog& d) {
                   return d.job.archive == job.archive;
                 })) {
        waiting.push_back(std::move(prompt));
      }
    } else if (error.is<jvr_extract::Error::NoSevenZip>() && (job.again || !told)) {
      // After automatic runs the prompt about 7-Zip appears just once; a job asked for by hand
      // brings it up each time.
      told = true;
      tool = ToolDialog{name};
    }
    return;
  }
  const jvr_extract::Report& report = *result;
  if (row) note_placed(*row, report, trash);
  // Starts at 0, so the record stays until saving gives it a number and saved confirms that save.
  if (report.record) records.emplace_back(*report.record, 0);
}

}  // namespace skerrydownloadmanager::extractq
