// The floor under a segmented download into one file: the ways a program can fill fresh pages of
// one file from memory, measured in turns in the given folder (tmpfs, for the page cache alone):
//   write      one thread writes 256 KiB pieces in turn over 16 ranges, as the run's writer does;
//   fallocate  the file's pages allocated first, then the same writes (both times shown);
//   populate   the same writes while a second thread faults each range's next 1 MiB in through
//              a shared mapping (MADV_POPULATE_WRITE), outside the file's write lock;
//   mapped N   N threads copy the pieces into a shared mapping of the file, no write call.
// The source is 16 MiB of bytes cycled, so that the writes do not copy one hot buffer.
//   one_file_write_bench FOLDER [MiB [rounds]]     (2048 MiB, 3 rounds)
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kPiece = 256 << 10;
constexpr std::size_t kRanges = 16;
constexpr std::size_t kAhead = 1 << 20;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct File {
  int fd = -1;
  std::string path;
  std::size_t size = 0;

  File(const std::string& folder, std::size_t bytes)
      : path(folder + "/.one-file-write-" + std::to_string(::getpid())), size(bytes) {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
      std::perror(path.c_str());
      std::exit(1);
    }
  }
  ~File() {
    ::close(fd);
    ::unlink(path.c_str());
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
};

// Calls `piece(range, offset in the range)` for every piece, the ranges in turn.
void in_turn(std::size_t range_size, std::size_t first, std::size_t step,
             const std::function<void(std::size_t, std::size_t)>& piece) {
  for (std::size_t at = 0; at < range_size; at += kPiece) {
    for (std::size_t range = first; range < kRanges; range += step)
      piece(range, at);
  }
}

void write_all(File& file, const std::vector<std::uint8_t>& source,
               std::atomic<std::size_t>* written) {
  const std::size_t range_size = file.size / kRanges;
  std::size_t from = 0;
  in_turn(range_size, 0, 1, [&](std::size_t range, std::size_t at) {
    const auto offset = static_cast<off_t>(range * range_size + at);
    if (::pwrite(file.fd, source.data() + from, kPiece, offset) != static_cast<ssize_t>(kPiece)) {
      std::perror("pwrite");
      std::exit(1);
    }
    from = (from + kPiece) % source.size();
    if (written) written[range].store(at + kPiece, std::memory_order_relaxed);
  });
}

// Seconds of one way; `first` gets the preparation's share where there is one.
double run(const std::string& way, std::size_t threads, const std::string& folder,
           std::size_t bytes, const std::vector<std::uint8_t>& source, double& first) {
  File file(folder, bytes);
  const std::size_t range_size = bytes / kRanges;
  first = 0;
  const Clock::time_point start = Clock::now();
  if (way == "write") {
    write_all(file, source, nullptr);
  } else if (way == "fallocate") {
    if (::fallocate(file.fd, 0, 0, static_cast<off_t>(bytes)) != 0) std::perror("fallocate");
    first = seconds_since(start);
    write_all(file, source, nullptr);
  } else if (way == "populate") {
    std::vector<std::atomic<std::size_t>> written(kRanges);
    std::atomic<bool> done{false};
    std::thread ahead([&] {
      std::vector<std::size_t> filled(kRanges, 0);
      while (!done.load(std::memory_order_relaxed)) {
        bool any = false;
        for (std::size_t range = 0; range < kRanges; ++range) {
          const std::size_t from = std::max(filled[range], written[range].load());
          const std::size_t to = std::min(range_size, from + kAhead);
          if (to <= from) continue;
          any = true;
          void* map = ::mmap(nullptr, to - from, PROT_READ | PROT_WRITE, MAP_SHARED, file.fd,
                             static_cast<off_t>(range * range_size + from));
          if (map == MAP_FAILED) continue;
          ::madvise(map, to - from, MADV_POPULATE_WRITE);
          ::munmap(map, to - from);
          filled[range] = to;
        }
        if (!any) std::this_thread::yield();
      }
    });
    write_all(file, source, written.data());
    done = true;
    ahead.join();
  } else {
    void* map = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, file.fd, 0);
    if (map == MAP_FAILED) {
      std::perror("mmap");
      std::exit(1);
    }
    auto* bytes_at = static_cast<std::uint8_t*>(map);
    std::vector<std::thread> copiers;
    for (std::size_t t = 0; t < threads; ++t) {
      copiers.emplace_back([&, t] {
        std::size_t from = t * kPiece % source.size();
        in_turn(range_size, t, threads, [&](std::size_t range, std::size_t at) {
          std::memcpy(bytes_at + range * range_size + at, source.data() + from, kPiece);
          from = (from + kPiece) % source.size();
        });
      });
    }
    for (auto& copier : copiers)
      copier.join();
    ::munmap(map, bytes);
  }
  return seconds_since(start);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: one_file_write_bench FOLDER [MiB [rounds]]\n");
    return 2;
  }
  const std::string folder = argv[1];
  const std::size_t bytes = (argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 2048) << 20;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
  std::vector<std::uint8_t> source(16 << 20);
  std::mt19937_64 random(7);
  for (auto& byte : source)
    byte = static_cast<std::uint8_t>(random());

  struct Way {
    std::string name;
    std::size_t threads;
    std::vector<double> times, firsts;
  };
  std::vector<Way> ways = {{"write", 1, {}, {}},  {"fallocate", 1, {}, {}}, {"populate", 2, {}, {}},
                           {"mapped", 1, {}, {}}, {"mapped", 2, {}, {}},    {"mapped", 4, {}, {}}};
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < ways.size(); ++i) {
      Way& way = ways[(i + static_cast<std::size_t>(round)) % ways.size()];
      double first = 0;
      way.times.push_back(run(way.name, way.threads, folder, bytes, source, first));
      way.firsts.push_back(first);
    }
  }
  std::printf("%zu MiB into %s, %d rounds in turns: seconds, each round\n", bytes >> 20,
              folder.c_str(), rounds);
  for (const Way& way : ways) {
    std::printf("%-10s %zu thread%s:", way.name.c_str(), way.threads, way.threads > 1 ? "s" : " ");
    for (std::size_t r = 0; r < way.times.size(); ++r) {
      std::printf(" %.2f", way.times[r]);
      if (way.firsts[r] > 0) std::printf(" (allocation %.2f)", way.firsts[r]);
    }
    std::printf("\n");
  }
}
