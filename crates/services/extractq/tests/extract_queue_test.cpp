// The extraction queue on real archives in a temp folder: which downloads make one archive,
// when it is queued, what its results are noted as, and how the prompts come and go.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "jvr_test/temp_dir.hpp"
#include "skerrydownloadmanager/extractq/extractq.hpp"
#include "skerrydownloadmanager/webmark/webmark.hpp"

namespace extract_queue_test {

namespace fs = std::filesystem;
namespace model = skerrydownloadmanager::model;
using skerrydownloadmanager::extractq::Extracts;
using namespace std::chrono_literals;

// A download as the queue sees it, complete unless the test says otherwise. Nothing is written to
// disk here, so a test that extracts must create the file at dest itself. The address is built
// from the file name, which therefore has to form a valid URL.
model::Item row(std::uint64_t id, const fs::path& dest,
                model::Status status = model::Status::Complete) {
  auto item = model::Item::make(
      id, *jvr_engine::url::Url::parse("http://127.0.0.1/" + dest.filename().string()), dest,
      model::Category{});
  item.file_name = dest.filename().string();
  item.status = status;
  return item;
}

// The text without its isolate marks (U+2066 to U+2069, E2 81 A6 to E2 81 A9).
std::string plain(std::string_view t) {
  std::string text;
  for (std::size_t i = 0; i < t.size(); ++i) {
    // A mark is three bytes long, so the third is read only if the text still has one. E2 81 A8 is
    // dropped, while another character that starts with E2 81 is kept.
    if (t.compare(i, 2, "\xE2\x81") == 0 && i + 2 < t.size() &&
        static_cast<unsigned char>(t[i + 2]) >= 0xA6 &&
        static_cast<unsigned char>(t[i + 2]) <= 0xA9) {
      // Two steps here and one from the loop pass over the three bytes of the mark.
      i += 2;
      continue;
    }
    text += t[i];
  }
  return text;
}

// Compares whole lines and looks through the entire log, so a note from an earlier run of the same
// item matches too.
bool noted_plain(const model::Item& item, const std::string& text) {
  return std::ranges::any_of(item.log, [&](const auto& line) { return plain(line.text) == text; });
}

// ZIPs of one entry a.txt holding the text, one each name, in dir.
void zip_each(const fs::path& dir, const std::string& text,
              std::initializer_list<const char*> names) {
  // The archives are made beside a.txt, which is then removed, because extraction writes into the
  // archive's own folder and would otherwise find the name taken. A failed ASSERT leaves just this
  // helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
  jvr_test::write_file(dir / "a.txt", text);
  for (const char* name : names) {
    ASSERT_EQ(
        std::system(
            ("cd '" + dir.string() + "' && 7zz a -bd -tzip " + name + " a.txt >/dev/null").c_str()),
        0);
  }
  fs::remove(dir / "a.txt");
}

// The id of a process that has ended, as the runs of an earlier start of the program name it.
pid_t ended_process() {
  // The child leaves through _exit, so it runs none of the test program's exit handlers. Waiting
  // for it matters: until it is reaped, a dead child still holds its process id and could pass for
  // a running one. If fork fails, the result is -1.
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  if (gone > 0) ::waitpid(gone, nullptr, 0);
  return gone;
}

// Starts the next job when none runs, and polls until its result has been taken in.
void run_one(Extracts& queue, std::vector<model::Item>& items) {
  // poll does two jobs: it takes in a finished result and starts the next job. One call can do
  // both, so "nothing is running" can't be the sign that this job is done; a change of slot is.
  if (!queue.running) queue.poll(items);
  ASSERT_TRUE(queue.running.has_value());
  // Held, so that the next job's slot can never take its address.
  const auto held = queue.running->slot;
  const auto* slot = held.get();
  // The time limit turns a hung extraction into a failed test instead of an endless loop.
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  while (queue.running && queue.running->slot.get() == slot &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
    queue.poll(items);
  }
  // Still the same slot here means that the time ran out.
  ASSERT_FALSE(queue.running && queue.running->slot.get() == slot);
}

TEST(ExtractQueue, ArchiveNamesAreVolumesOrArchiveEndingsLongerThanTheEnding) {
  using skerrydownloadmanager::extractq::archive_name;
  // Covers upper case, double endings and the volume names of both 7z and RAR sets.
  for (const char* yes :
       {"a.zip", "A.ZIP", "b.tar.gz", "c.7z.001", "d.part2.rar", "e.r00", "f.txz", "g.xz"}) {
    EXPECT_TRUE(archive_name(yes)) << yes;
  }
  // ".zip" is nothing but the ending and "zip" lacks the dot; the others end in something the list
  // doesn't hold.
  for (const char* no : {".zip", "a.bz2", "a.zst", "a.cab", "movie.mkv", "zip"}) {
    EXPECT_FALSE(archive_name(no)) << no;
  }
}

TEST(ExtractQueue, VolumesAreQueuedOnceWhenTheLastOfThemCompletes) {
  jvr_test::TempDir dir;
  // Rows 3 and 5 both stand for volume 2, one spelled with a capital S. Row 4 has a fitting name
  // but lies in another folder, so it is no part of the set. No files exist here: the queue has
  // the rows alone to go by.
  std::vector<model::Item> items = {row(1, dir / "s.7z.001", model::Status::Downloading),
                                    row(2, dir / "s.7z.003", model::Status::Downloading),
                                    row(3, dir / "S.7z.002", model::Status::Downloading),
                                    row(4, dir / "other" / "s.7z.002"), row(5, dir / "s.7z.002")};
  skerrydownloadmanager::settings::Settings settings;
  settings.extract_auto = true;
  Extracts queue;
  // After these two, row 3 is the one still downloading. It holds the set back although row 5 is
  // already complete under a name for the same volume.
  for (const std::size_t done : {0u, 1u}) {
    items[done].status = model::Status::Complete;
    queue.finished(items[done].id, items, settings);
    EXPECT_TRUE(queue.jobs.empty());
  }
  items[2].status = model::Status::Complete;
  queue.finished(3, items, settings);
  // The same completion reported twice must not add a second job.
  queue.finished(3, items, settings);
  ASSERT_EQ(queue.jobs.size(), 1u);
  // The ids follow the volume numbers, not the list: row 1 is .001, row 3 is .002 and row 2 is
  // .003. Row 5 isn't taken, as row 3 already fills volume 2.
  EXPECT_EQ(queue.jobs[0].ids, (std::vector<std::uint64_t>{1, 3, 2}));
  EXPECT_EQ(queue.jobs[0].archive, dir / "s.7z.001");
  // An automatic offer of a queued archive does nothing; "Extract" on it neither.
  queue.offer(items[0], items, settings, true);
  EXPECT_EQ(queue.jobs.size(), 1u);
  // Removing one of its volumes drops the job.
  queue.forget({2});
  EXPECT_TRUE(queue.jobs.empty());
}

TEST(ExtractQueue, AnInfoZipSetIsQueuedAtItsLastPartOnceEveryPartItDeclaresIsIn) {
  jvr_test::TempDir dir;
  // Random bytes don't shrink, so the number of parts is predictable: 250000 bytes in pieces of
  // 65536 fill z01 to z03, and the rest goes into span.zip. The two checks below make sure of that
  // split.
  ASSERT_EQ(std::system(("cd '" + dir.path().string() +
                         "' && head -c 250000 /dev/urandom > r.bin && zip -q -s 64k span.zip "
                         "r.bin && rm r.bin")
                            .c_str()),
            0);
  ASSERT_TRUE(fs::exists(dir / "span.z03"));
  ASSERT_FALSE(fs::exists(dir / "span.z04"));
  skerrydownloadmanager::settings::Settings settings;
  settings.extract_auto = true;
  struct Case {
    std::vector<std::string> rows;         // in list order, all downloading at first
    std::vector<std::size_t> order;        // the order they complete in
    std::optional<std::size_t> queued_at;  // the completion that queues it; none: never
  };
  // Unlike numbered 7z volumes, this set ends with span.zip, and that file tells how many parts
  // there are. The order of the rows and the order of completion are therefore varied separately.
  const Case cases[] = {
      // The ZIP first, its parts after it in any order: the last to finish queues the set.
      {{"span.zip", "span.z02", "span.z01", "span.z03"}, {0, 1, 2, 3}, 3},
      {{"span.z01", "span.z02", "span.z03", "span.zip"}, {3, 2, 0, 1}, 3},
      // A part the ZIP declares that no download holds and that is not on the disk: waits.
      {{"span.z01", "span.z02", "span.zip"}, {0, 1, 2}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows.front() + " first");
    // The loop variable refers into the array, so the subtraction gives the case's index: case-0,
    // case-1 and case-2. Each has its own folder, so the third case can't find the span.z03 of
    // another.
    const fs::path folder = dir / ("case-" + std::to_string(&c - cases));
    fs::create_directory(folder);
    std::vector<model::Item> items;
    for (const std::string& name : c.rows) {
      // The files are in place before any row completes, so what holds the set back at first is
      // the status of the rows and not a missing file.
      fs::copy_file(dir / name, folder / name);
      items.push_back(row(items.size() + 1, folder / name, model::Status::Downloading));
    }
    Extracts queue;
    for (std::size_t step = 0; step < c.order.size(); ++step) {
      model::Item& done = items[c.order[step]];
      done.status = model::Status::Complete;
      queue.finished(done.id, items, settings);
      // With queued_at 3 the expected sizes are 0, 0, 0, 1. Without a value they stay 0 at every
      // step.
      EXPECT_EQ(queue.jobs.size(), c.queued_at && step >= *c.queued_at ? 1u : 0u) << step;
    }
    if (!c.queued_at) continue;
    // Ids are given in list order, so they differ from case to case. In the first case span.zip is
    // 1, z02 is 2, z01 is 3 and z03 is 4, which makes the expected list 3, 2, 4, 1.
    const auto id_of = [&](const std::string& name) {
      return std::ranges::find(items, name, &model::Item::file_name)->id;
    };
    EXPECT_EQ(queue.jobs[0].ids,
              (std::vector<std::uint64_t>{id_of("span.z01"), id_of("span.z02"), id_of("span.z03"),
                                          id_of("span.zip")}));
    // The job is named after span.zip, though its id comes last.
    EXPECT_EQ(queue.jobs[0].archive, folder / "span.zip");
  }
}

TEST(ExtractQueue, ADamagedAesEntryIsToldAsDamageAndNeverAsksAgain) {
  jvr_test::TempDir dir;
  // With -mx=0 the first archive stores its data as it is, so a distance from the end is a place
  // in the file's bytes. The second packs random bytes written out as hex text, which deflate can
  // shrink, so it really holds deflated data.
  ASSERT_EQ(std::system(("cd '" + dir.path().string() +
                         "' && head -c 70000 /dev/urandom > r.bin && 7zz a -bd -tzip -mx=0 "
                         "-mem=AES256 -ps3cret stored.zip r.bin >/dev/null && "
                         "head -c 35000 /dev/urandom | od -An -tx1 > t.txt && 7zz a -bd -tzip "
                         "-mem=AES256 -ps3cret deflated.zip t.txt >/dev/null && rm r.bin t.txt")
                            .c_str()),
            0);
  // One byte changed past the password check, counted back from the end of the entry (where
  // its 10-byte authentication code ends, right before the central directory): in the data,
  // in the code, in the deflated data.
  struct Case {
    const char* source;
    const char* made;
    std::size_t back;
  };
  const Case cases[] = {
      {"stored.zip", "data.zip", 40000},
      {"stored.zip", "code.zip", 3},
      {"deflated.zip", "deflated-data.zip", 20000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.made);
    std::string bytes = jvr_test::read_file(dir / c.source);
    // This is the signature of a central directory header. The archive has one entry, so the entry
    // ends where the last such signature begins.
    const std::size_t entry_end = bytes.rfind("PK\x01\x02");
    ASSERT_NE(entry_end, std::string::npos);
    // Keeps the changed byte well clear of the entry's start, where its header and the data for
    // the password check are.
    ASSERT_GT(entry_end, c.back + 100);
    // Flipping one bit always changes the byte, which writing a fixed value might not. A distance
    // of 3 falls within the 10-byte code; 40000 and 20000 fall in the data before it.
    bytes[entry_end - c.back] = static_cast<char>(bytes[entry_end - c.back] ^ 0x01);
    const fs::path folder = dir / (std::string(c.made) + ".d");
    fs::create_directory(folder);
    jvr_test::write_file(folder / c.made, bytes);
    std::vector<model::Item> items = {row(1, folder / c.made)};
    Extracts queue;
    queue.offer(items[0], items, {}, false);
    run_one(queue, items);
    // The job has no password at first, so the first run ends in a prompt. Only the second run,
    // with the right password, gets as far as the changed byte.
    ASSERT_TRUE(queue.asking.has_value());
    queue.answer("s3cret");
    run_one(queue, items);
    EXPECT_TRUE(noted_plain(items[0], "Couldn't extract " + std::string(c.made) +
                                          ": it is damaged, or not the archive its name says"))
        << plain(items[0].log.back().text);
    // A wrong password would open another prompt. Damage must not, or the user would be asked
    // again and again for a password that is right.
    EXPECT_FALSE(queue.asking.has_value());
    EXPECT_TRUE(queue.waiting.empty());
    // The archive is the one thing left in its folder: no output, no staging folder and no record.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  }
}

TEST(ExtractQueue, AResultPlacedBeforeTheProcessEndedIsNotedAtTheNextStartAndItsRecordGoes) {
  jvr_test::TempDir dir;
  ASSERT_NO_FATAL_FAILURE(zip_each(dir.path(), "kept", {"e.zip", "f.zip"}));
  const pid_t gone = ended_process();
  // What a process left that ended after placing: each archive's record of what it placed.
  const auto record = [&](const char* archive, int n) {
    // The name carries the id of the process that made it, and here that process has ended, so the
    // record counts as left behind.
    const fs::path path =
        dir / (".jvr-extract-" + std::to_string(gone) + "-" + std::to_string(n) + ".archive");
    // The first line names the archive, and "placed" says that its files had already reached their
    // folder. The counts and the folder are what the note is built from: files=1 becomes
    // "Extracted 1 file to" and the folder.
    jvr_test::write_file(path, (dir / archive).string() + "\nplaced\nfiles=1\nrenamed=0\n" +
                                   "skipped=0\nfolder=" + dir.path().string() + "\n");
    return path;
  };
  const fs::path e_record = record("e.zip", 0);
  const fs::path f_record = record("f.zip", 1);
  std::vector<model::Item> items = {row(1, dir / "e.zip"), row(2, dir / "f.zip")};
  // The list kept e.zip's notes before the end; f.zip's ended with its first one.
  items[0].note("Extracting the archive...");
  items[0].note("Extracted 1 file to " + dir.path().string());
  items[1].note("Extracting the archive...");
  Extracts queue;
  queue.resume_cut_off(items, {});
  // Both results were already placed, so neither archive is extracted again.
  EXPECT_TRUE(queue.jobs.empty());
  // The log of e.zip already has its result, so it isn't noted twice. That of f.zip grows from one
  // line to two.
  EXPECT_EQ(items[0].log.size(), 2u);
  ASSERT_EQ(items[1].log.size(), 2u);
  EXPECT_EQ(plain(items[1].log.back().text), "Extracted 1 file to " + dir.path().string());
  // The records go once a save that holds the notes is written.
  EXPECT_TRUE(fs::exists(e_record) && fs::exists(f_record));
  // No save has been announced yet, so even a high number frees no record.
  queue.saved(100);
  EXPECT_TRUE(fs::exists(e_record) && fs::exists(f_record));
  // Ties the records to save 7. Save 6 was begun before and may lack the notes, so the records go
  // at saved(7). Were they deleted sooner, a crash in between would lose the result.
  queue.saving(7);
  queue.saved(6);
  EXPECT_TRUE(fs::exists(f_record));
  queue.saved(7);
  EXPECT_FALSE(fs::exists(e_record) || fs::exists(f_record));

  // A run of this process keeps its record the same way until its notes are saved.
  queue.offer(items[1], items, {}, true);
  run_one(queue, items);
  ASSERT_EQ(queue.records.size(), 1u);
  const fs::path kept = queue.records[0].first;
  EXPECT_TRUE(fs::exists(kept));
  queue.saving(8);
  queue.saved(8);
  EXPECT_FALSE(fs::exists(kept));
  EXPECT_TRUE(queue.records.empty());
}

TEST(ExtractQueue, AMissingVolumeIsNamedAndTheArchiveCanBeOfferedAgain) {
  jvr_test::TempDir dir;
  std::string random(300000, '\0');
  // Fills the file with varied bytes that are the same on each run.
  for (std::size_t i = 0; i < random.size(); ++i)
    random[i] = static_cast<char>((i * 2654435761u) >> 13);
  jvr_test::write_file(dir / "in.bin", random);
  // Stored without packing, 300000 bytes in volumes of 102400 make three files: two full ones and
  // the rest. Removing the third leaves a set whose gap shows up only during extraction, since no
  // row stands for it.
  ASSERT_EQ(std::system(("cd '" + dir.path().string() +
                         "' && 7zz a -bd -mx=0 -v100k s.7z in.bin >/dev/null && rm s.7z.003")
                            .c_str()),
            0);
  std::vector<model::Item> items = {row(1, dir / "s.7z.001"), row(2, dir / "s.7z.002")};
  Extracts queue;
  // The offer goes through the second volume, yet the notes must land on the row of the first one,
  // whose name the message carries.
  queue.offer(items[1], items, {}, false);
  ASSERT_EQ(queue.jobs.size(), 1u);
  run_one(queue, items);
  EXPECT_TRUE(noted_plain(items[0], "Couldn't extract s.7z.001: volume 3 of it is missing"))
      << plain(items[0].log.back().text);
  EXPECT_FALSE(noted_plain(items[1], "Couldn't extract s.7z.001: volume 3 of it is missing"));
  // A failed archive is forgotten as offered, so it can be queued again once the volume is there.
  EXPECT_FALSE(queue.offered.contains(dir / "s.7z.001"));
}

TEST(ExtractQueue, EachPasswordErrorAsksInTurnAndTheAnswerRunsFirst) {
  jvr_test::TempDir dir;
  jvr_test::write_file(dir / "a.txt", "secret");
  // e.zip and f.zip are copies with the same password, and all three archives hold an a.txt, so
  // their results later compete for one name.
  ASSERT_EQ(std::system(("cd '" + dir.path().string() +
                         "' && 7zz a -bd -tzip -pright e.zip a.txt >/dev/null && "
                         "cp e.zip f.zip && 7zz a -bd -tzip plain.zip a.txt >/dev/null")
                            .c_str()),
            0);
  fs::remove(dir / "a.txt");
  std::vector<model::Item> items = {row(1, dir / "e.zip"), row(2, dir / "f.zip"),
                                    row(3, dir / "plain.zip")};
  Extracts queue;
  queue.offer(items[0], items, {}, false);
  queue.offer(items[1], items, {}, false);
  // No password was given with the offer, so this run just finds out that one is needed.
  run_one(queue, items);
  ASSERT_TRUE(queue.asking.has_value());
  EXPECT_FALSE(queue.asking->wrong);
  EXPECT_TRUE(noted_plain(items[0], "Couldn't extract e.zip: it needs a password"));
  run_one(queue, items);
  // A second password error while the prompt is open waits for its own prompt.
  EXPECT_TRUE(noted_plain(items[1], "Couldn't extract f.zip: it needs a password"));
  // The open prompt still belongs to e.zip: the later error doesn't replace it while the user may
  // be typing.
  EXPECT_EQ(queue.asking->job.archive, dir / "e.zip");
  ASSERT_EQ(queue.waiting.size(), 1u);
  EXPECT_EQ(queue.waiting.front().job.archive, dir / "f.zip");

  // The answer runs first; the waiting archive's prompt opens as the first one closes.
  queue.offer(items[2], items, {}, false);
  queue.answer("wrong");
  // The queue now holds e.zip with its answer, then plain.zip. The answered job passes the one
  // offered before it.
  ASSERT_EQ(queue.jobs.size(), 2u);
  EXPECT_EQ(queue.jobs.front().archive, dir / "e.zip");
  ASSERT_TRUE(queue.asking.has_value());
  EXPECT_EQ(queue.asking->job.archive, dir / "f.zip");
  run_one(queue, items);
  EXPECT_TRUE(noted_plain(items[0], "Couldn't extract e.zip: the password is wrong"));
  // The prompt for f.zip is open by now, so e.zip goes to the back of the waiting prompts, marked
  // as wrong and with the text that was tried.
  ASSERT_EQ(queue.waiting.size(), 1u);
  EXPECT_EQ(queue.waiting.front().job.archive, dir / "e.zip");
  EXPECT_TRUE(queue.waiting.front().wrong);
  EXPECT_EQ(queue.waiting.front().text, "wrong");
  // This run is plain.zip. It needs no password, so it finishes while the prompt for f.zip is
  // still open, and it takes the name a.txt first.
  run_one(queue, items);
  EXPECT_TRUE(noted_plain(items[2], "Extracted 1 file to " + dir.path().string()));
  EXPECT_EQ(jvr_test::read_file(dir / "a.txt"), "secret");

  // Answers f.zip, the archive being asked about, and so brings up the waiting prompt for e.zip.
  queue.answer("right");
  ASSERT_TRUE(queue.asking.has_value());
  EXPECT_EQ(queue.asking->job.archive, dir / "e.zip");
  EXPECT_TRUE(queue.waiting.empty());
  run_one(queue, items);
  EXPECT_TRUE(noted_plain(items[1], "Extracted 1 file to " + dir.path().string()));
  EXPECT_TRUE(
      noted_plain(items[1], "1 file had the name of a file there already and was numbered"));
  // a.txt came from plain.zip, so the file of f.zip becomes "a (1).txt", and that of e.zip below
  // becomes "a (2).txt". Nothing is overwritten.
  EXPECT_EQ(jvr_test::read_file(dir / "a (1).txt"), "secret");
  queue.answer("right");
  EXPECT_FALSE(queue.asking.has_value());
  run_one(queue, items);
  EXPECT_TRUE(noted_plain(items[0], "Extracted 1 file to " + dir.path().string()));
  EXPECT_EQ(jvr_test::read_file(dir / "a (2).txt"), "secret");

  // A cancelled prompt drops the job; "Extract" brings it back.
  queue.offer(items[1], items, {}, true);
  run_one(queue, items);
  ASSERT_TRUE(queue.asking.has_value());
  queue.answer(std::nullopt);
  EXPECT_FALSE(queue.asking.has_value());
  EXPECT_TRUE(queue.jobs.empty());
  EXPECT_FALSE(queue.offered.contains(dir / "f.zip"));
}

TEST(ExtractQueue, AnExtractionTheLastRunWasCutOffInIsClearedNotedAndQueuedAgain) {
  jvr_test::TempDir dir;
  ASSERT_NO_FATAL_FAILURE(zip_each(dir.path(), "kept", {"e.zip", "other.zip"}));
  // What a run of a process that has ended left: its staging folder, part written, and the
  // record of its archive.
  const pid_t gone = ended_process();
  const std::string staging = ".jvr-extract-" + std::to_string(gone) + "-0";
  fs::create_directories(dir / staging / "part");
  jvr_test::write_file(dir / staging / "part" / "half.bin", "half");
  // This record holds the archive's path and no "placed" line, so the extraction hadn't finished.
  // That makes the queue start over instead of noting a result.
  jvr_test::write_file(dir / (staging + ".archive"), (dir / "e.zip").string());
  std::vector<model::Item> items = {row(1, dir / "e.zip"), row(2, dir / "other.zip")};
  Extracts queue;
  queue.resume_cut_off(items, {});
  // The half-written files are cleared while resuming, before the new job starts, so they can't
  // mix with its output.
  EXPECT_FALSE(fs::exists(dir / staging));
  EXPECT_FALSE(fs::exists(dir / (staging + ".archive")));
  EXPECT_TRUE(noted_plain(items[0], "The extraction of e.zip was cut off: it starts again"));
  // No record names other.zip, so it gets neither a note nor a job.
  EXPECT_TRUE(items[1].log.empty());
  ASSERT_EQ(queue.jobs.size(), 1u);
  run_one(queue, items);
  EXPECT_TRUE(noted_plain(items[0], "Extracted 1 file to " + dir.path().string()));
  EXPECT_EQ(jvr_test::read_file(dir / "a.txt"), "kept");
}

TEST(ExtractQueue, APackagesPasswordOpensItsArchivesWithoutAsking) {
  jvr_test::TempDir dir;
  jvr_test::write_file(dir / "a.txt", "secret");
  ASSERT_EQ(std::system(("cd '" + dir.path().string() +
                         "' && 7zz a -bd -tzip -pright e.zip a.txt >/dev/null")
                            .c_str()),
            0);
  fs::remove(dir / "a.txt");
  std::vector<model::Item> items = {row(1, dir / "e.zip")};
  // The last value is the package's password, the same one that e.zip was made with.
  items[0].package = model::PackageTag{5, "holiday", true, false, "right"};
  Extracts queue;
  queue.finished(1, items, {});
  ASSERT_EQ(queue.jobs.size(), 1u);
  // The job has the password from the moment it is queued, so its first run already succeeds and
  // no prompt opens.
  EXPECT_EQ(queue.jobs.front().password, std::optional<std::string>("right"));
  run_one(queue, items);
  EXPECT_FALSE(queue.asking.has_value());
  EXPECT_TRUE(noted_plain(items[0], "Extracted 1 file to " + dir.path().string()));
  EXPECT_EQ(jvr_test::read_file(dir / "a.txt"), "secret");
}

TEST(ExtractQueue, AnExtractedArchiveIsOfferedAgainOnlyByExtract) {
  jvr_test::TempDir dir;
  fs::create_directories(dir / "in");
  jvr_test::write_file(dir / "in" / "o.txt", "o");
  // o.txt is packed from a subfolder, so the folder of o.zip has no file of that name and the
  // first extraction needs no numbering.
  ASSERT_EQ(std::system(("cd '" + (dir / "in").string() + "' && 7zz a -bd -tzip ../o.zip o.txt " +
                         ">/dev/null")
                            .c_str()),
            0);
  std::vector<model::Item> items = {row(1, dir / "o.zip")};
  Extracts queue;
  queue.offer(items[0], items, {}, false);
  run_one(queue, items);
  EXPECT_TRUE(noted_plain(items[0], "Extracted 1 file to " + dir.path().string()));
  // After a success the automatic offer queues nothing, unlike after a failure. The offer with
  // true, further down, goes through.
  queue.offer(items[0], items, {}, false);
  EXPECT_TRUE(queue.jobs.empty());
  queue.offer(items[0], items, {}, true);
  run_one(queue, items);
  EXPECT_TRUE(
      noted_plain(items[0], "1 file had the name of a file there already and was numbered"));
  // The second run finds the o.txt of the first and puts its copy beside it.
  EXPECT_TRUE(fs::exists(dir / "o (1).txt"));
}

TEST(ExtractQueue, EachFailureHasItsSentence) {
  using E = jvr_extract::Error;
  // Each error is given to failed directly, without queue or archive, so these cases cover the
  // wording alone. The values put into an error, such as the volume number or the two folders,
  // must turn up at their own places in the sentence.
  struct Case {
    E error;
    std::string why;
  };
  const Case cases[] = {
      {E::NeedsPassword{}, "it needs a password"},
      {E::WrongPassword{}, "the password is wrong"},
      {E::VolumeMissing{3}, "volume 3 of it is missing"},
      {E::VolumeMissing{0}, "a volume of it is missing"},
      {E::Damaged{"crc"}, "it is damaged, or not the archive its name says"},
      {E::TooManyEntries{}, "it holds too many files or folders"},
      {E::NoSevenZip{}, "7z and RAR archives need 7-Zip, which isn't installed"},
      {E::NoSpace{"full"},
       "there isn't enough free space for its files, Mossbrook says; nothing was changed"},
      {E::StoppedPartway{"/d/a.mossbrook-out"},
       "it stopped partway. The files extracted so far are in /d/a.mossbrook-out, the rest is "
       "still in the archive: Extract continues"},
      {E::MoveStopped{"no room", "/d/a", "/d/a.mossbrook-out"},
       "its files came out, but moving them stopped (no room). Those moved are in /d/a, the "
       "others still in /d/a.mossbrook-out; nothing was deleted"},
      {E::NotAnArchive{}, "it is not an archive JVR extracts"},
      {E::Stopped{}, "it was stopped"},
      {E::Io{kiln_os::IoError::with(std::make_error_code(std::errc::io_error),
                                    "Input/output error (os error 5)")},
       "disk error: Input/output error"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plain(skerrydownloadmanager::extractq::failed("a.zip", c.error)),
              "Couldn't extract a.zip: " + c.why);
  }
}

TEST(MarkHook, MarksWebFilesWithTheAddressLessItsSecretsAndOnlyWhenOn) {
  jvr_test::TempDir dir;
  const fs::path file = dir / "f.bin";
  jvr_test::write_file(file, "f");
  // Not every file system takes user attributes. The probe skips the test there, as it would
  // otherwise fail for a reason that has nothing to do with the marks.
  if (::setxattr(file.c_str(), "user.probe", "1", 1, 0) != 0) {
    GTEST_SKIP() << "no user attributes here";
  }
  // Reads the mark back from the file. A failed read counts as no mark, which is how a removed
  // attribute shows.
  const auto origin = [&]() -> std::optional<std::string> {
    char value[1024];
    const ssize_t n = ::getxattr(file.c_str(), "user.xdg.origin.url", value, sizeof value);
    if (n < 0) return std::nullopt;
    return std::string(value, static_cast<std::size_t>(n));
  };
  struct Case {
    const char* address;
    bool on;
    std::optional<std::string> mark;
  };
  // The user, the password and the part after # are dropped, while the port and the query stay. An
  // ftp address leaves no mark even when the switch is on.
  const Case cases[] = {
      {"http://u:pw@127.0.0.1:8080/a.bin#part", true, "http://127.0.0.1:8080/a.bin"},
      {"https://127.0.0.1/b.bin?x=1", true, "https://127.0.0.1/b.bin?x=1"},
      {"ftp://127.0.0.1/c.bin", true, std::nullopt},
      {"http://127.0.0.1/d.bin", false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    ::removexattr(file.c_str(), "user.xdg.origin.url");
    // The switch is set before the hook is made. The old attribute is removed first, so a mark
    // from the case before can't pass for a new one.
    skerrydownloadmanager::webmark::set(c.on);
    skerrydownloadmanager::webmark::mark_hook(*jvr_engine::url::Url::parse(c.address),
                                              std::nullopt)(file);
    EXPECT_EQ(origin(), c.mark);
  }
  // A torrent's files follow the same switch.
  const std::string magnet = "magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567";
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on);
    ::removexattr(file.c_str(), "user.xdg.origin.url");
    skerrydownloadmanager::webmark::set(on);
    skerrydownloadmanager::webmark::mark_torrent_file(file, magnet);
    // A torrent's file gets the whole magnet link as its mark, with nothing cut off.
    EXPECT_EQ(origin(), on ? std::optional(magnet) : std::nullopt);
  }
  // The switch outlives this test, so it is left on for those that run after it in the same
  // process.
  skerrydownloadmanager::webmark::set(true);
}

}  // namespace extract_queue_test
