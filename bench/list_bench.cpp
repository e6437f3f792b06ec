// Times the list file: encoding, writing with its copies, and loading (parse plus the fix-ups
// that look for resume state files), for lists of 1,000, 10,000 and 100,000 realistic items.
// The saves take the program's path: the kept items' cache, then the saver thread's write,
// which for the first save of a list runs beside its encoding.
// Usage: list_bench [folder [largest]] (a temporary folder under /tmp, and 100000, by default).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "jvr_engine/state/resume_state.hpp"
#include "skerrydownloadmanager/store/list_file.hpp"
#include "skerrydownloadmanager/store/saver.hpp"

namespace {

namespace fs = std::filesystem;
namespace model = skerrydownloadmanager::model;
namespace store = skerrydownloadmanager::store;
using Clock = std::chrono::steady_clock;

std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::vector<model::Item> make_items(std::size_t n, const fs::path& folder, int log_lines) {
  std::vector<model::Item> items;
  items.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::string id = std::to_string(i);
    const std::string name = "Holiday.Photos.And.Videos.Collection.Part-" + id + ".7z";
    auto url = jvr_engine::url::Url::parse(
                   "https://download-eu-west-3.files.example-storage-network.com/shares/"
                   "2026/12/0f3c9a7e-5b1d-4c2e-9a8f-" +
                   id + "/" + name +
                   "?token=eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0."
                   "dozjgNryP4J3jVmNHl0w5N_XgL0n3I9PlFUP0THsR8U&expires=1767225600")
                   .value();
    auto item = model::Item::make(i + 1, std::move(url), folder / "Compressed" / name,
                                  model::Category(model::Category::Tag::Compressed));
    item.size = 734003200 + i;
    item.downloaded = i % 4 == 0 ? *item.size : 1048576 * (i % 700);
    item.status = i % 4 == 0 ? model::Status::Complete
                             : (i % 10 == 1 ? model::Status::Stopped : model::Status::Error);
    item.description = "Photos and videos of the trip, part " + id;
    item.last_try = "Dec 15 22:10:05 2026";
    item.resumable = true;
    item.referer = "https://www.example-forum.org/threads/holiday-collection." + id + "/page-2";
    item.server = skerrydownloadmanager::whereis::Seen{"203.0.113.17", 23, false, "Cloudflare"};
    if (item.status == model::Status::Error) item.error = "the server closed the connection";
    for (int line = 0; line < log_lines; ++line) {
      item.log.push_back({1765000000 + line, "Connection " + std::to_string(line % 16 + 1) +
                                                 ": received 4.2 MB from 203.0.113.17 in 1.9 s"});
    }
    items.push_back(std::move(item));
  }
  return items;
}

// A resume state with 16 segments beside every stopped download, as the loader finds them.
void write_states(const std::vector<model::Item>& items) {
  for (const auto& item : items) {
    if (item.status != model::Status::Stopped) continue;
    jvr_engine::state::ResumeState state;
    state.url = item.url;
    state.final_url = item.url;
    state.dest = item.dest;
    state.size = *item.size;
    const std::uint64_t piece = state.size / 16;
    for (std::uint64_t s = 0; s < 16; ++s)
      state.segments.push_back({s * piece, s * piece + piece / 3, (s + 1) * piece});
    (void)state.write(jvr_engine::state::state_path(item.dest));
  }
}

}  // namespace

// LIST_BENCH_LOAD=FILE: loads a kept list file ten times (LIST_BENCH_ROUNDS), each time on its
// own line, for a profile of the load alone; the first is a fresh program's.
int load_only(const fs::path& list) {
  const char* rounds = std::getenv("LIST_BENCH_ROUNDS");
  const int count = rounds != nullptr ? std::atoi(rounds) : 10;
  for (int r = 0; r < count; ++r) {
    const auto t = Clock::now();
    const auto loaded = store::load_from(list);
    std::printf("load %zu items: %.0f ms\n", loaded.items.size(), ms_since(t));
  }
  return 0;
}

// LIST_BENCH_FIRST=N: only the first save of N items, ten times (LIST_BENCH_ROUNDS), each with a
// cache of its own, for a profile of that save alone.
int first_only(const fs::path& root, std::size_t n) {
  const char* rounds = std::getenv("LIST_BENCH_ROUNDS");
  const int count = rounds != nullptr ? std::atoi(rounds) : 10;
  fs::create_directories(root / "Compressed");
  const fs::path list = root / "downloads.json";
  const auto items = make_items(n, root, 50);
  const auto queues = skerrydownloadmanager::queue::builtin_queues();
  auto saver =
      store::Saver::writing("list saver", [](const std::filesystem::path& path, const auto& bytes) {
        return store::write(path, bytes);
      });
  for (int r = 0; r < count; ++r) {
    store::ItemCache fresh;
    const auto t = Clock::now();
    if (!store::encode_to(saver, fresh, list, n + 1, items, std::nullopt, store::SettingsRecord{},
                          queues))
      return 1;
    const double encoded = ms_since(t);
    saver.flush();
    std::printf("first save: encode %.0f ms, encode and write %.0f ms\n", encoded, ms_since(t));
    const auto outcome = saver.outcome();
    if (!outcome || outcome->error) return 1;
    for (const auto& copy : {list, store::backup_path(list), store::generation_path(list, 1),
                             store::generation_path(list, 2)})
      fs::remove(copy);
  }
  fs::remove_all(root);
  return 0;
}

int main(int argc, char** argv) {
  if (const char* file = std::getenv("LIST_BENCH_LOAD")) return load_only(file);
  const fs::path root =
      argc > 1 ? fs::path(argv[1])
               : fs::temp_directory_path() / ("list_bench." + std::to_string(getpid()));
  if (const char* first = std::getenv("LIST_BENCH_FIRST"))
    return first_only(root, std::stoul(first));
  std::printf(
      "| items | file MiB | encode ms | first save: encode ms | first save: encode and write ms | "
      "encode, 20 changed ms | same, then queued: UI ms | same, handed on: UI ms | "
      "first write ms | "
      "write with copies ms | parse ms | load ms |\n"
      "|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  const std::size_t largest = argc > 2 ? std::stoul(argv[2]) : 100000;
  const char* lines = std::getenv("LIST_BENCH_LOG_LINES");
  const int log_lines = lines != nullptr ? std::atoi(lines) : 50;
  // The files stay for a profile of the load.
  const bool keep = std::getenv("LIST_BENCH_KEEP") != nullptr;
  for (std::size_t n : {1000, 10000, 100000}) {
    if (n > largest) break;
    const fs::path folder = root / std::to_string(n);
    fs::create_directories(folder / "Compressed");
    const fs::path list = folder / "downloads.json";
    auto items = make_items(n, folder, log_lines);
    if (std::getenv("LIST_BENCH_NO_STATES") == nullptr) write_states(items);
    const auto queues = skerrydownloadmanager::queue::builtin_queues();
    // LIST_BENCH_ROUNDS: more rounds, for medians on a busy machine.
    const char* asked = std::getenv("LIST_BENCH_ROUNDS");
    const int rounds = asked != nullptr ? std::max(1, std::atoi(asked)) : (n >= 100000 ? 1 : 3);
    std::vector<double> enc, cold, whole_save, kept, queued, handed, first, again, parse, load;
    // The program's list saver; either form of its write (whole bytes or pieces) is taken.
    auto saver = store::Saver::writing("list saver",
                                       [](const std::filesystem::path& path, const auto& bytes) {
                                         return store::write(path, bytes);
                                       });
    const auto saved = [&](store::Encoded bytes) {
      saver.queue(list, std::move(bytes));
      saver.flush();
      const auto outcome = saver.outcome();
      return outcome && !outcome->error;
    };
    // What a save while downloads run costs: the pieces of the unchanged items are kept.
    store::ItemCache cache;
    if (!store::encode(cache, list, n + 1, items, std::nullopt, store::SettingsRecord{}, queues))
      return 1;
    std::size_t size = 0;
    const auto clear = [&] {
      fs::remove(list);
      fs::remove(store::backup_path(list));
      fs::remove(store::generation_path(list, 1));
      fs::remove(store::generation_path(list, 2));
    };
    for (int r = 0; r < rounds; ++r) {
      clear();
      auto t = Clock::now();
      auto bytes = store::encode(list, n + 1, items, std::nullopt, store::SettingsRecord{}, queues);
      enc.push_back(ms_since(t));
      if (!bytes) return 1;
      size = bytes->size();
      {
        // The first save of a list the program did not load: every item is new to the cache.
        store::ItemCache fresh;
        t = Clock::now();
        auto whole =
            store::encode(fresh, list, n + 1, items, std::nullopt, store::SettingsRecord{}, queues);
        cold.push_back(ms_since(t));
        if (!whole || whole->joined() != *bytes) return 1;
      }
      {
        // The same save as the program makes it, until the file is on the disk: the saver
        // writes the first steps while the last are encoded.
        store::ItemCache fresh;
        t = Clock::now();
        if (!store::encode_to(saver, fresh, list, n + 1, items, std::nullopt,
                              store::SettingsRecord{}, queues))
          return 1;
        saver.flush();
        whole_save.push_back(ms_since(t));
        const auto outcome = saver.outcome();
        if (!outcome || outcome->error) return 1;
        clear();
      }
      for (std::size_t i = 0; i < 20; ++i) {
        auto& item = items[(i * 7919 + static_cast<std::size_t>(r)) % n];
        item.downloaded += 1024;
        cache.changed(item.id);
      }
      t = Clock::now();
      auto pieces =
          store::encode(cache, list, n + 1, items, std::nullopt, store::SettingsRecord{}, queues);
      kept.push_back(ms_since(t));
      if (!pieces) return 1;
      auto plain = store::encode(list, n + 1, items, std::nullopt, store::SettingsRecord{}, queues);
      if (!plain || pieces->joined() != *plain) return 1;
      const auto mark = [&] {
        for (std::size_t i = 0; i < 20; ++i)
          cache.changed(items[(i * 7919 + static_cast<std::size_t>(r)) % n].id);
      };
      {
        // The UI thread's share of that save encoded whole, then queued.
        mark();
        t = Clock::now();
        auto again =
            store::encode(cache, list, n + 1, items, std::nullopt, store::SettingsRecord{}, queues);
        if (!again) return 1;
        saver.queue(list, std::move(*again));
        queued.push_back(ms_since(t));
        saver.flush();
        (void)saver.outcome();
        clear();
      }
      {
        // The same handed to the saver as it is encoded, as the program makes it.
        mark();
        t = Clock::now();
        if (!store::encode_to(saver, cache, list, n + 1, items, std::nullopt,
                              store::SettingsRecord{}, queues))
          return 1;
        handed.push_back(ms_since(t));
        saver.flush();
        const auto outcome = saver.outcome();
        if (!outcome || outcome->error || read_all(list) != *plain) return 1;
        clear();
      }
      // A later save's pieces, as the saver thread writes them.
      t = Clock::now();
      if (!saved(*pieces)) return 1;
      first.push_back(ms_since(t));
      t = Clock::now();
      if (!saved(*pieces)) return 1;
      again.push_back(ms_since(t));
      {
        t = Clock::now();
        auto parsed = store::parse_bytes(*bytes);
        parse.push_back(ms_since(t));
        if (!parsed || parsed->items.size() != n) return 1;
      }
      t = Clock::now();
      auto loaded = store::load_from(list);
      load.push_back(ms_since(t));
      if (loaded.items.size() != n) return 1;
    }
    auto median = [](std::vector<double> v) {
      std::sort(v.begin(), v.end());
      return v[v.size() / 2];
    };
    std::printf(
        "| %zu | %.1f | %.0f | %.0f | %.0f | %.1f | %.2f | %.2f | %.0f | %.0f | %.0f | %.0f |\n", n,
        static_cast<double>(size) / 1048576.0, median(enc), median(cold), median(whole_save),
        median(kept), median(queued), median(handed), median(first), median(again), median(parse),
        median(load));
    std::fflush(stdout);
    if (keep) continue;
    fs::remove_all(folder);
  }
  if (!keep) fs::remove_all(root);
}
