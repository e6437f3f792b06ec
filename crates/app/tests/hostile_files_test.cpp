// The real program, headless, against hostile things planted in place of each file it opens in
// its own folders: a FIFO, a folder, an endless device, a dangling link, a huge sparse file, an
// empty file and garbage. Whatever it finds there, it answers, stops on Ctrl+C, stays small and
// tells what it could not use. The files are the ones a traced run of the program opened.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <future>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "headless_run.hpp"
#include "jvr_test/sanitized.hpp"
#include "torrent_seeder.hpp"

// Named: the checks build as one unit, beside other files' helpers of the same names.
namespace hostile_files {

using namespace headless_run;
using jvr_test::kSanitized;
namespace settings = skerrydownloadmanager::settings;

// Peak resident memory past which a run is stopped; the sanitizers' shadow memory counts in it.
constexpr std::uint64_t kPeakKb = kSanitized ? 1024 * 1024 : 200 * 1024;
// What a planted thing may add to the peak of the run without it; the sanitizers keep freed
// memory aside for a while.
constexpr std::uint64_t kOverPeakKb = (kSanitized ? 300 : 100) * 1024;
// A user waits this long for an answer and for the stop: nothing planted may cost more. The
// sanitizers run the program many times slower.
constexpr int kSlower = kSanitized ? 20 : 1;
constexpr auto kAnswerLimit = 2s * kSlower;
constexpr auto kStopLimit = 2s * kSlower;
// Past the answer, the downloads themselves: a "never happens" limit.
constexpr auto kWorkLimit = 60s;
// The traced run only finds the files: a tracer slows every start.
constexpr auto kTracedAnswerLimit = 60s;

constexpr const char* kStrace = "/usr/bin/strace";
// mkfifo(3) reaches the kernel as mknodat, and rename(3) and link(3) as their *at forms.
constexpr const char* kTraced =
    "trace=open,openat,openat2,creat,truncate,rename,renameat,renameat2,mknodat,link,linkat";

// Beside the data folder "data" and the home "home" (home_beside).
constexpr const char* kDownloads = "dl";

// The program's own files that every traced run must find, relative to the temporary folder.
const std::vector<std::string> kExpected = {"data/registry.json", "data/logs/jvr.log",
                                            "data/instance.lock", "data/downloads.json",
                                            "data/torrents/listen-port"};

constexpr std::string_view kPlainPath = "/plain.bin";
constexpr std::string_view kSignedPath = "/signed.bin";
constexpr std::uint64_t kPlainSize = 256 * 1024;

// Settings whose torrent side reaches nobody past this computer (no DHT, local discovery or
// UPnP), with incoming connections on so that the session keeps its listening port.
settings::Settings quiet_settings() {
  auto s = quiet_torrents();
  s.torrent_incoming = true;
  return s;
}

// The file's bytes when it is a plain file of a readable size; empty otherwise, so that a FIFO
// or device planted there never blocks or floods the test itself.
std::string read_plain(const fs::path& path, std::uintmax_t limit = 64 * 1024 * 1024) {
  std::error_code ec;
  const auto status = fs::symlink_status(path, ec);
  if (ec || !fs::is_regular_file(status) || fs::file_size(path, ec) > limit || ec) return {};
  return jvr_test::read_or_empty(path);
}

std::optional<std::uint64_t> peak_kb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("VmHWM:")) return std::stoull(line.substr(6));
  }
  return std::nullopt;
}

// One exchange on the channel; none while the endpoint file is no plain small file, which a
// planted one may be until the program replaces it.
std::optional<std::string> exchange(const fs::path& data, const jvr_ipc::Command& command,
                                    std::chrono::milliseconds timeout = 10s) {
  const fs::path endpoint = data / "ipc.json";
  if (read_plain(endpoint, 64 * 1024).empty()) return std::nullopt;
  auto line = jvr_ipc::exchange_at(endpoint, command, timeout);
  if (!line) return std::nullopt;
  return std::move(*line);
}

// The program's answer to switching the automation on: none while it does not answer; an
// error (a list that cannot be saved) is an answer too.
std::optional<std::string> answer(const fs::path& data) {
  jvr_ipc::Command on;
  on.api = true;
  const auto line = exchange(data, on);
  if (!line) return std::nullopt;
  if (jvr_ipc::api::read<jvr_ipc::api::ApiAnswer>(*line)) return std::string();
  if (auto refused = jvr_ipc::api::read<jvr_ipc::api::ErrorAnswer>(*line))
    return std::move(refused->error);
  return std::nullopt;
}

std::optional<jvr_ipc::api::ListAnswer> listed(const fs::path& data) {
  jvr_ipc::Command query;
  query.query = "list";
  const auto line = exchange(data, query, 30s);
  if (!line) return std::nullopt;
  auto list = jvr_ipc::api::read<jvr_ipc::api::ListAnswer>(*line);
  if (!list) return std::nullopt;
  return std::move(*list);
}

// What the test serves on 127.0.0.1: a plain file and one behind a user name and password.
struct Served {
  jvr_test::HttpServer server;

  Served() {
    jvr_test::FileResource file;
    file.body = jvr_test::Body::pattern(kPlainSize);
    server.on_file(std::string(kPlainPath), file);
    server.on(std::string(kSignedPath), [file](const jvr_test::HttpRequest& request) {
      if (!request.headers.get("Authorization")) {
        auto refused = jvr_test::HttpResponse::text(401, "sign in");
        refused.headers.set("WWW-Authenticate", "Basic realm=\"files\"");
        return refused;
      }
      return jvr_test::file_response(file, request);
    });
  }
  std::string plain() const { return server.url(kPlainPath); }
  std::string signed_in(int n) const {
    return "http://anna:Secret-" + std::to_string(n) +
           "@127.0.0.1:" + std::to_string(server.port()) + std::string(kSignedPath) +
           "?n=" + std::to_string(n);
  }
};

Served& served() {
  static Served one;
  return one;
}

// Everything a run does over the channel, on a thread of its own so that the test can watch
// the program's memory meanwhile.
struct Talk {
  bool answered = false;  // the first answer, within kAnswerLimit
  std::string refused;    // the first answer's error, when it was one
  bool finished = false;  // every download ended, within kWorkLimit
  bool complete = false;  // ... and the plain one is complete
  bool answers_after = false;
  std::string last;  // the rows as last listed
};

// Adds the plain download, two signed-in ones (the second seal opens the key the first made),
// and, when the settings keep the torrent session on this computer, a magnet link that starts
// it; then waits for the downloads to end and the session to listen.
Talk talk(const fs::path& data, bool torrents, const std::atomic<bool>& give_up,
          std::chrono::seconds answer_limit) {
  Talk out;
  const auto answer_by = std::chrono::steady_clock::now() + answer_limit;
  while (!give_up && std::chrono::steady_clock::now() < answer_by) {
    if (auto said = answer(data)) {
      out.answered = true;
      out.refused = std::move(*said);
      break;
    }
    std::this_thread::sleep_for(50ms);
  }
  if (!out.answered || !out.refused.empty()) return out;

  std::vector<std::string> urls = {served().plain(), served().signed_in(1), served().signed_in(2)};
  if (torrents) urls.push_back("magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567");
  for (const auto& url : urls) {
    jvr_ipc::Command add;
    add.url = url;
    (void)exchange(data, add);
  }
  const auto work_by = std::chrono::steady_clock::now() + kWorkLimit;
  while (!give_up && std::chrono::steady_clock::now() < work_by) {
    const auto list = listed(data);
    if (list) {
      out.last.clear();
      for (const auto& d : list->downloads)
        out.last += d.status + " " + d.url + " " + d.error.value_or("") + "\n";
    }
    // A magnet link stays pending without a row until a peer sends its metadata: none will.
    if (list && list->downloads.size() >= 3) {
      const auto ended = [](const jvr_ipc::api::DownloadInfo& d) {
        return d.url.starts_with("magnet:") || d.status == "Complete" || d.status == "Error";
      };
      // The session tells in the log once it listens; a planted log may keep that from showing.
      const bool listening =
          !torrents ||
          read_plain(data / "logs" / "jvr.log").find("torrents: listening") != std::string::npos;
      if (std::ranges::all_of(list->downloads, ended) && listening) {
        out.finished = true;
        out.complete = std::ranges::any_of(list->downloads, [](const auto& d) {
          return d.url == served().plain() && d.status == "Complete";
        });
        break;
      }
    }
    std::this_thread::sleep_for(100ms);
  }
  out.answers_after = !give_up && listed(data).has_value();
  return out;
}

struct Outcome {
  Talk talk;
  std::optional<int> code;  // none: it never ended within the limit and was killed
  std::uint64_t peak = 0;   // kB
  bool over_memory = false;
  std::string told;  // standard output and error
  std::string log;
  std::string failed;  // a step of the test itself that failed
  bool left_out = false;
};

// The program for `tmp` (data, home and downloads inside it), started by `launch`, until it
// ends: talked to, then stopped with SIGINT. `pid_of` finds the program's own process, which
// may be a child of the one started (the tracer's).
Outcome run(const fs::path& tmp, bool torrents,
            const std::function<std::unique_ptr<jvr_test::Child>()>& launch,
            const std::function<pid_t(jvr_test::Child&)>& pid_of,
            std::chrono::seconds answer_limit = kAnswerLimit,
            std::chrono::seconds stop_limit = kStopLimit) {
  Outcome out;
  const fs::path data = tmp / "data";
  auto program = launch();
  std::atomic<bool> give_up{false};
  auto talking =
      std::async(std::launch::async, [&] { return talk(data, torrents, give_up, answer_limit); });

  pid_t pid = -1;
  // Memory is watched on this thread, the only one that reaps the program.
  const auto watch = [&](const std::function<bool()>& done,
                         std::chrono::steady_clock::duration limit) {
    const auto by = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < by) {
      if (pid <= 0) pid = pid_of(*program);
      if (pid > 0) {
        // One that is gone was not the program (a tracer's first child may be another): it is
        // looked for again.
        if (const auto kb = peak_kb(pid))
          out.peak = std::max(out.peak, *kb);
        else
          pid = -1;
      }
      if (out.peak > kPeakKb) {
        out.over_memory = true;
        return false;
      }
      if ((out.code = program->wait(0ms))) return false;
      if (done()) return true;
      out.told += program->read_all(20ms);
    }
    return false;
  };
  const bool talked = watch([&] { return talking.wait_for(0s) == std::future_status::ready; },
                            answer_limit + kWorkLimit + 90s);
  if (talked && pid > 0) {
    ::kill(pid, SIGINT);
    watch([] { return false; }, stop_limit);
  }
  if (!out.code) {
    give_up = true;
    if (pid > 0) ::kill(pid, SIGKILL);
    program->kill(SIGKILL);
    (void)program->wait(kGenerous);
  }
  give_up = true;
  out.talk = talking.get();
  out.told += program->read_all(5s);
  out.log = read_plain(data / "logs" / "jvr.log");
  return out;
}

jvr_test::Child::Options options_for(const fs::path& tmp) {
  std::map<std::string, std::string> env;
  home_beside(tmp / "data", env);
  return clean_env(env);
}

std::vector<std::string> program_args(const fs::path& tmp) {
  return {"--data", (tmp / "data").string(), "--downloads", (tmp / kDownloads).string()};
}

std::unique_ptr<jvr_test::Child> start_in(const fs::path& tmp) {
  return start(program_args(tmp), options_for(tmp));
}

// The quoted strings of one line of strace's output, each with the folder of the descriptor
// it is relative to ("5</dir>, \"name\"" under -y) put in front of a relative one.
std::vector<std::string> paths_in(std::string_view args) {
  std::vector<std::string> out;
  std::string dir;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == '<') {
      const auto end = args.find('>', i);
      if (end == std::string_view::npos) break;
      dir = std::string(args.substr(i + 1, end - i - 1));
      i = end;
    } else if (args[i] == '"') {
      std::string text;
      for (++i; i < args.size() && args[i] != '"'; ++i) {
        if (args[i] == '\\' && i + 1 < args.size()) {
          const char c = args[++i];
          if (c == 'x' && i + 2 < args.size()) {
            text.push_back(
                static_cast<char>(std::stoi(std::string(args.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
          } else {
            text.push_back(c == 'n' ? '\n' : c == 't' ? '\t' : c);
          }
        } else {
          text.push_back(args[i]);
        }
      }
      out.push_back(!text.starts_with('/') && !dir.empty() ? dir + "/" + text : text);
      dir.clear();
    } else if (args[i] == ',') {
      dir.clear();
    }
  }
  return out;
}

struct Discovery {
  std::string skipped;
  std::string failed;
  std::vector<std::string> files;
  std::set<std::string> read;  // those of them it opened for reading, not only to write
  std::uint64_t peak = 0;      // kB, the run's without anything planted
};

// Every file of its own the traced program opened under `tmp`, relative to it, except the
// atomic writer's temporary names, the downloads, fonts, folders, and files only ever made
// with O_EXCL (nothing could stand in their place).
void files_in_trace(const std::string& trace, const fs::path& tmp, Discovery& out) {
  std::map<std::string, bool> plantable;
  std::istringstream lines(trace);
  std::string line;
  const std::vector<fs::path> roots = {tmp, fs::weakly_canonical(tmp)};
  while (std::getline(lines, line)) {
    const auto open = line.find('(');
    if (open == std::string::npos || line.find("resumed>") != std::string::npos) continue;
    // The process id comes first, padded to five places.
    const auto name = std::min(line.find_first_not_of("0123456789 "), open);
    const std::string call = line.substr(name, open - name);
    std::string_view args = std::string_view(line).substr(open + 1);
    if (const auto result = args.rfind(") = "); result != std::string_view::npos) {
      args = args.substr(0, result);
    }
    const auto paths = paths_in(args);
    if (paths.empty()) continue;
    const bool opens = call.starts_with("open") || call == "creat";
    if (opens && args.find("O_DIRECTORY") != std::string_view::npos) continue;
    const bool exclusive = (opens && args.find("O_EXCL") != std::string_view::npos) ||
                           call.starts_with("link") || call.starts_with("mknod") ||
                           args.find("RENAME_NOREPLACE") != std::string_view::npos;
    const bool reads = opens && (args.find("O_RDONLY") != std::string_view::npos ||
                                 args.find("O_RDWR") != std::string_view::npos);
    // Renames and links put their last path in place; a rename's source is read as well.
    std::vector<std::string> named = paths;
    if (call.starts_with("link")) named = {paths.back()};
    for (const std::string& raw : named) {
      const fs::path path = fs::path(raw).lexically_normal();
      for (const fs::path& root : roots) {
        const fs::path rel = path.lexically_relative(root);
        const std::string text = rel.generic_string();
        if (rel.empty() || text.starts_with("..") || text == ".") continue;
        if (text.starts_with(std::string(kDownloads) + "/")) break;
        if (text.find(".kiln_tmp") != std::string::npos || text.find("font") != std::string::npos)
          break;
        plantable[text] = plantable[text] || !exclusive;
        if (reads) out.read.insert(text);
        break;
      }
    }
  }
  for (const auto& [rel, can] : plantable) {
    std::error_code ec;
    if (can && !fs::is_directory(tmp / rel, ec)) out.files.push_back(rel);
  }
}

pid_t traced_child(jvr_test::Child& tracer) {
  const std::string self = std::to_string(tracer.pid());
  std::istringstream children(
      jvr_test::read_or_empty("/proc/" + self + "/task/" + self + "/children"));
  pid_t pid = -1;
  children >> pid;
  return pid;
}

// One traced run of the program that does what the planted runs do.
Discovery discover() {
  Discovery out;
  if (::access(kStrace, X_OK) != 0) {
    out.skipped = std::string(kStrace) + " is not there";
    return out;
  }
  jvr_test::TempDir tmp;
  save_settings(tmp / "data", quiet_settings());
  const fs::path trace = tmp / "trace.log";
  const auto launch = [&] {
    std::vector<std::string> args{"-c",
                                  "exec \"$0\" \"$@\" 2>&1",
                                  kStrace,
                                  "-f",
                                  "-qq",
                                  "-y",
                                  "-e",
                                  kTraced,
                                  "-o",
                                  trace.string(),
                                  JVR_APP_PROGRAM,
                                  "--headless"};
    const auto rest = program_args(tmp.path());
    args.insert(args.end(), rest.begin(), rest.end());
    auto options = options_for(tmp.path());
    // LeakSanitizer cannot look at a traced process: it would end the run with an abort.
    options.env["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=1";
    return std::make_unique<jvr_test::Child>("/bin/sh", args, options);
  };
  const Outcome traced =
      run(tmp.path(), true, launch, traced_child, kTracedAnswerLimit, kTracedAnswerLimit);
  out.peak = traced.peak;
  // The stop is what the planted runs check; under a tracer on a loaded machine it may outlast
  // its limit, and the trace holds every file the work opened all the same.
  if (!traced.talk.answered || !traced.talk.finished || !traced.talk.complete ||
      (traced.code && *traced.code != 0)) {
    out.failed = "the traced run did not go through (answered " +
                 std::to_string(traced.talk.answered) + ", finished " +
                 std::to_string(traced.talk.finished) + ", exit " +
                 (traced.code ? std::to_string(*traced.code) : "none") + "):\n" + traced.told +
                 "\n--- rows:\n" + traced.talk.last + "--- log:\n" + traced.log;
    return out;
  }
  files_in_trace(jvr_test::read_file(trace), tmp.path(), out);
  return out;
}

const Discovery& discovered() {
  static const Discovery once = discover();
  return once;
}

enum class Kind : std::uint8_t {
  kFifo,
  kFolder,
  kDevice,
  kDanglingLink,
  kHuge,
  kSized,
  kEmpty,
  kGarbage
};

struct Form {
  const char* name;
  Kind kind;
  // The word a refusal of it carries; none: nothing need be told.
  std::optional<std::string_view> word;
  // What the instance lock calls it as it sets it aside; none: the lock takes it as it is.
  std::optional<std::string_view> not_a_lock;
  std::uint64_t size = 0;  // of a sparse file
};

const Form kForms[] = {
    {"Fifo", Kind::kFifo, "FIFO", "a FIFO"},
    {"Folder", Kind::kFolder, "folder", "a folder"},
    {"EndlessDevice", Kind::kDevice, "device", "a device"},
    {"DanglingLink", Kind::kDanglingLink, std::nullopt, "a link"},
    {"HugeSparseFile", Kind::kHuge, "larger than", std::nullopt},
    // Just under the bounds the program once read whole up to: 64 MiB and 512 MiB.
    {"SixtyMiB", Kind::kSized, std::nullopt, std::nullopt, 60u << 20},
    {"FiveHundredMiB", Kind::kSized, std::nullopt, std::nullopt, 500u << 20},
    {"EmptyFile", Kind::kEmpty, std::nullopt, std::nullopt},
    {"Garbage", Kind::kGarbage, std::nullopt, std::nullopt},
};

void PrintTo(const Form& form, std::ostream* out) {
  *out << form.name;
}

// Puts the form at `path`; the error text when it could not.
std::string plant(const fs::path& path, Kind kind, std::uint64_t size) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  fs::remove_all(path, ec);
  const auto failed = [&](const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
  };
  switch (kind) {
    case Kind::kFifo:
      if (::mkfifo(path.c_str(), 0600) != 0) return failed("mkfifo");
      break;
    case Kind::kFolder:
      if (!fs::create_directory(path, ec)) return "mkdir: " + ec.message();
      break;
    case Kind::kDevice:
      if (::mknod(path.c_str(), S_IFCHR | 0600, ::makedev(1, 5)) != 0) return failed("mknod");
      break;
    case Kind::kDanglingLink:
      if (::symlink((path.parent_path() / "gone" / "nothing").c_str(), path.c_str()) != 0)
        return failed("symlink");
      break;
    case Kind::kHuge:
    case Kind::kSized: {
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (fd < 0) return failed("open");
      const off_t length = kind == Kind::kHuge ? off_t{1} << 30 : static_cast<off_t>(size);
      const bool sized = ::ftruncate(fd, length) == 0;
      ::close(fd);
      if (!sized) return failed("ftruncate");
      break;
    }
    case Kind::kEmpty:
      jvr_test::write_file(path, "");
      break;
    case Kind::kGarbage: {
      std::string bytes(4096, '\0');
      for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 7919 + i / 3) % 5 < 3 ? 0xff : 0x00);
      jvr_test::write_file(path, bytes);
      break;
    }
  }
  return {};
}

// A line of `text` naming the file and the kind of thing it was.
bool tells(const std::string& text, const std::string& name, std::string_view word) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.find(name) != std::string::npos && line.find(word) != std::string::npos) return true;
  }
  return false;
}

std::string print(const Outcome& o) {
  std::ostringstream out;
  out << "answered " << o.talk.answered << ", downloads ended " << o.talk.finished
      << ", answered after them " << o.talk.answers_after << ", exit "
      << (o.code ? std::to_string(*o.code) : "none (killed)") << ", peak " << o.peak / 1024 << " MB"
      << (o.over_memory ? " (killed for it)" : "") << "\n--- its output:\n"
      << o.told.substr(0, 4000) << "\n--- its log:\n"
      << o.log.substr(o.log.size() > 4000 ? o.log.size() - 4000 : 0);
  return out.str();
}

class HostileFiles : public testing::Test {
 protected:
  void SetUp() override {
    const Discovery& found = discovered();
    if (!found.skipped.empty()) GTEST_SKIP() << found.skipped;
    ASSERT_TRUE(found.failed.empty()) << found.failed;
  }
};

TEST_F(HostileFiles, TheTracedProgramOpensItsOwnFiles) {
  const auto& files = discovered().files;
  std::cout << "Files the program opened in its own folders (" << files.size() << "):\n";
  for (const auto& f : files)
    std::cout << "  " << f << (discovered().read.contains(f) ? "" : " (only written)") << "\n";
  for (const auto& name : kExpected) {
    EXPECT_NE(std::ranges::find(files, name), files.end()) << name;
  }
}

class HostileForm : public HostileFiles, public testing::WithParamInterface<Form> {};

// Each file the traced run opened, in a fresh data folder with the form in its place.
TEST_P(HostileForm, EveryOpenedFileSurvivesIt) {
  const Form& form = GetParam();
  if (form.kind == Kind::kDevice) {
    jvr_test::TempDir probe;
    if (::mknod((probe / "zero").c_str(), S_IFCHR | 0600, ::makedev(1, 5)) != 0 && errno == EPERM) {
      GTEST_SKIP() << "mknod needs CAP_MKNOD";
    }
  }
  const auto& files = discovered().files;
  ASSERT_FALSE(files.empty());
  std::vector<Outcome> outcomes(files.size());
  std::vector<std::unique_ptr<jvr_test::TempDir>> dirs(files.size());
  std::atomic<std::size_t> next{0};
  // A few runs at once: most of a run is waiting, and a hang waits out a whole limit.
  const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
  std::vector<std::thread> pool;
  for (unsigned w = 0; w < workers; ++w) {
    pool.emplace_back([&] {
      for (std::size_t i; (i = next++) < files.size();) {
        dirs[i] = std::make_unique<jvr_test::TempDir>();
        const fs::path tmp = dirs[i]->path();
        // Without the list file its settings are the defaults, whose torrent session would
        // reach past this computer: no torrent is added then.
        const bool settled = files[i] != "data/downloads.json";
        if (settled) save_settings(tmp / "data", quiet_settings());
        // A list of that size is a list to read, up to its bound of 768 MiB; no other file of
        // the program's is.
        if (form.kind == Kind::kSized && files[i] == "data/downloads.json") {
          outcomes[i].left_out = true;
          continue;
        }
        if (auto error = plant(tmp / files[i], form.kind, form.size); !error.empty()) {
          outcomes[i].failed = error;
          continue;
        }
        outcomes[i] = run(
            tmp, settled, [&] { return start_in(tmp); },
            [](jvr_test::Child& c) { return c.pid(); });
      }
    });
  }
  for (auto& t : pool)
    t.join();

  std::ostringstream table;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& file = files[i];
    const Outcome& o = outcomes[i];
    if (o.left_out) continue;
    const fs::path data = dirs[i]->path() / "data";
    const std::string name = fs::path(file).filename().string();
    std::vector<std::string> wrong;
    const auto expect = [&](bool held, std::string what) {
      if (!held) wrong.push_back(std::move(what));
    };
    const std::string exit = o.code ? "exit " + std::to_string(*o.code) : "killed";
    if (!o.failed.empty()) {
      wrong.push_back("could not plant it: " + o.failed);
    } else {
      expect(o.talk.answered, "no answer on the channel");
      const bool linked_list = file == "data/downloads.json" && form.kind == Kind::kDanglingLink;
      expect(linked_list || o.talk.refused.empty(), "refused: " + o.talk.refused);
      expect(!o.talk.answered || linked_list || o.talk.answers_after,
             "no answer after the downloads");
      if (linked_list) {
        // Saved where the link leads, into a folder that is not there: every save says so.
        expect(o.talk.refused.find("the download list could not be saved") != std::string::npos,
               "the failed save not answered (" + o.talk.refused + ")");
        expect(o.code == 1, "the unsaved list not reported with exit 1 (" + exit + ")");
      } else {
        expect(o.code == 0, "no orderly stop on SIGINT (" + exit + ")");
      }
      // Told: what stands in the place of a file the program reads, locks or logs to in its own
      // folders. A file it only writes is made anew (a copy, a temporary name); the bytes of a
      // lock or a log are never read, so a huge one is no harm; the desktop's shared files are
      // no file of the program's to speak of.
      const bool own =
          file.starts_with("data/") || file.starts_with("home/.config/skerrydownloadmanager/");
      const bool kept_open = file.ends_with(".lock") || file.ends_with(".log");
      // The helper programs' records are read by a check that runs at a time of its own: a
      // traced run may reach it and a planted one stop before it, so they need not be told.
      const bool helpers = file.starts_with("data/tools/");
      const bool read = discovered().read.contains(file) && !kept_open && !helpers;
      const bool endpoint = file == "data/ipc.json";
      const bool huge = form.kind == Kind::kHuge;
      if (form.word && own && (huge ? read : read || kept_open || endpoint)) {
        expect(tells(o.told, name, *form.word), "not told on standard error");
        expect(tells(o.log, name, *form.word), "not told in the log");
        // The log and the list are set aside, so that the run's own are kept in their place.
        for (const char* kept : {"data/logs/jvr.log", "data/downloads.json"}) {
          std::error_code ec;
          if (file == kept)
            expect(fs::exists(fs::symlink_status(dirs[i]->path() / (file + ".bad"), ec)),
                   "not set aside as " + file + ".bad");
        }
      }
      if (file == "data/instance.lock" && form.not_a_lock) {
        // Only a file is ever locked: what stands there goes aside, with no claim that another
        // program holds it, and the lock is made anew.
        const std::string sentence = (data / "instance.lock").string() + " was " +
                                     std::string(*form.not_a_lock) +
                                     ", not a file; it is kept as instance.lock.bad";
        expect(o.told.find(sentence) != std::string::npos, "not told: " + sentence);
        expect(o.log.find(sentence) != std::string::npos, "not told in the log: " + sentence);
        expect(o.told.find("Another Skerry Download Manager uses the data folder") ==
                   std::string::npos,
               "blames another program");
      }
    }
    expect(o.peak <= kPeakKb, "peak memory " + std::to_string(o.peak / 1024) + " MB" +
                                  (o.over_memory ? ", killed for it" : ""));
    expect(o.peak <= discovered().peak + kOverPeakKb,
           "peak memory " + std::to_string(o.peak / 1024) + " MB, the run without it " +
               std::to_string(discovered().peak / 1024) + " MB");
    std::string joined;
    for (const auto& w : wrong)
      joined += (joined.empty() ? "" : "; ") + w;
    table << (wrong.empty() ? "  ok    " : "  FAIL  ") << file << (wrong.empty() ? "" : ": ")
          << joined << "\n";
    EXPECT_TRUE(wrong.empty()) << file << " as " << form.name << ": " << joined << "\n" << print(o);
  }
  std::cout << "Each file as " << form.name << ":\n" << table.str();
}

INSTANTIATE_TEST_SUITE_P(HostileFiles, HostileForm, testing::ValuesIn(kForms),
                         [](const testing::TestParamInfo<Form>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace hostile_files
