// Whole download runs against real servers on 127.0.0.1: the test HTTP server, nginx, vsftpd and
// pyftpdlib. Each scenario is one row of a table below; the kill-and-resume scenario runs the
// download in a child copy of this test binary.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../ftp/servers.hpp"
#include "fakes/faulty_file.hpp"
#include "jvr_engine/disk/human.hpp"
#include "jvr_engine/download/download.hpp"
#include "jvr_engine/naming/destination.hpp"
#include "jvr_engine/naming/part_lock.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_engine/state/resume_state.hpp"
#include "jvr_engine/verify/digest.hpp"
#include "jvr_platform/process.hpp"
#include "jvr_platform/unique_fd.hpp"
#include "jvr_test/child.hpp"
#include "jvr_test/http_server.hpp"
#include "jvr_test/nginx.hpp"
#include "jvr_test/temp_dir.hpp"

namespace jvr_engine::download {
namespace {

namespace fs = std::filesystem;
using ftp::testing::Pyftpdlib;
using ftp::testing::Vsftpd;
using ftp::testing::VsftpdOptions;
using ::testing::HasSubstr;

constexpr std::uint64_t kSize = 1'500'000;
// A run's first save that claims bytes comes once 1 MiB is on disk, 70 % of the file: at this
// rate a check that stops the run as soon as its state shows part of the file has three
// seconds to do so, which a loaded machine needs.
constexpr std::uint64_t kSlowRate = kSize / 10;
constexpr auto kLimit = std::chrono::seconds(60);
// The child copy of this binary reads what to download from here: "address\tfolder".
constexpr const char* kChildEnv = "JVR_RUN_SCENARIO_CHILD";
// The hooked child reads "mode\taddress\tfolder" from here.
constexpr const char* kHookedEnv = "JVR_RUN_HOOKED_CHILD";

Options quick() {
  Options options;
  options.connect_timeout = std::chrono::seconds(10);
  options.read_timeout = std::chrono::seconds(10);
  options.retry_base = std::chrono::milliseconds(50);
  options.retries = 2;
  options.save_every = std::chrono::milliseconds(100);
  options.connection_count = 4;
  return options;
}

url::Url address(const std::string& text) {
  return url::Url::parse(text).value();
}

Request to_folder(const std::string& text, const fs::path& folder) {
  Request request;
  request.url = address(text);
  request.dest = folder;
  return request;
}

Request to_file(const std::string& text, const fs::path& file) {
  Request request = to_folder(text, file);
  request.names_file = true;
  return request;
}

struct Ended {
  std::optional<RunResult> result;  // none: the run did not end in time
  Snapshot snapshot;
};

asio::awaitable<std::optional<RunResult>> bounded(Download download) {
  std::stop_source stop = download.cancel_source();
  auto waiting = std::move(download).wait();
  auto ended = co_await rt::with_timeout(std::move(waiting), kLimit);
  if (!ended) stop.request_stop();
  co_return ended;
}

Ended wait_end(rt::Runtime& runtime, Download download) {
  std::shared_ptr<Shared> shared = download.shared();
  Ended ended;
  ended.result = runtime.block_on(bounded(std::move(download)));
  ended.snapshot = shared->snapshot();
  return ended;
}

std::string events(const Snapshot& snapshot) {
  std::string lines;
  for (const auto& event : snapshot.events)
    lines += "  " + event.text + "\n";
  return lines;
}

bool has_event(const Snapshot& snapshot, std::string_view start) {
  for (const auto& event : snapshot.events) {
    if (event.text.starts_with(start)) return true;
  }
  return false;
}

std::string whole() {
  return jvr_test::pattern_bytes(0, kSize);
}

// The download ended well with exactly the served bytes, and nothing of the run is left beside
// the file.
void expect_exact(const Ended& ended, const fs::path& file) {
  ASSERT_TRUE(ended.result.has_value()) << "still running\n" << events(ended.snapshot);
  ASSERT_TRUE(ended.result->has_value()) << ended.result->error().text() << "\n"
                                         << events(ended.snapshot);
  EXPECT_EQ((*ended.result)->path, file);
  EXPECT_EQ((*ended.result)->size, kSize);
  EXPECT_TRUE(jvr_test::read_file(file) == whole()) << "the file's bytes differ";
  EXPECT_FALSE(fs::exists(naming::part_path(file)));
  EXPECT_FALSE(fs::exists(state::state_path(file)));
  EXPECT_EQ(ended.snapshot.state, RunState::Complete);
}

// A server of one kind serving big.bin, kept alive for one scenario.
struct Served {
  std::unique_ptr<jvr_test::HttpServer> http;
  std::unique_ptr<jvr_test::Nginx> nginx;
  std::unique_ptr<Vsftpd> vsftpd;
  std::unique_ptr<Pyftpdlib> pyftpdlib;
  std::string url;  // of big.bin
  std::vector<std::uint8_t> root;
  std::optional<std::string> skipped;  // why the server cannot run here
};

enum class Kind : std::uint8_t {
  Http,
  HttpNoRanges,
  HttpUnknownSize,
  Nginx,
  NginxTls,
  Ftp,
  Ftpes,
  Ftps,
  FtpLogin,
};

Served serve(Kind kind, const fs::path& root) {
  Served served;
  jvr_test::write_file(root / "big.bin", whole());
  auto local = [&](jvr_test::FileResource file) {
    served.http = std::make_unique<jvr_test::HttpServer>();
    served.http->on_file("/big.bin", std::move(file));
    served.url = served.http->url("/big.bin");
  };
  auto nginx = [&](bool tls) {
    if (!jvr_test::Nginx::installed()) {
      served.skipped = "nginx is not installed";
      return;
    }
    served.nginx =
        std::make_unique<jvr_test::Nginx>(jvr_test::Nginx::Options{.root = root, .tls = tls});
    served.url = served.nginx->url("/big.bin");
    served.root = served.nginx->root_der();
    if (!served.nginx->up()) served.skipped = "nginx did not start: " + served.nginx->errors();
  };
  auto vsftpd = [&](VsftpdOptions::Tls tls, const char* scheme) {
    if (!Vsftpd::installed()) {
      served.skipped = "vsftpd is not installed";
      return;
    }
    served.vsftpd = std::make_unique<Vsftpd>(root, VsftpdOptions{tls});
    served.url =
        std::string(scheme) + "://127.0.0.1:" + std::to_string(served.vsftpd->port()) + "/big.bin";
    served.root = served.vsftpd->root_der();
    if (!served.vsftpd->ready()) served.skipped = "vsftpd did not start";
  };
  switch (kind) {
    case Kind::Http:
      local({.body = jvr_test::Body::pattern(kSize), .etag = "\"v1\""});
      break;
    case Kind::HttpNoRanges:
      local({.body = jvr_test::Body::pattern(kSize), .accept_ranges = false});
      break;
    case Kind::HttpUnknownSize: {
      jvr_test::FileResource file{.body = jvr_test::Body::pattern(kSize)};
      file.delivery.framing = jvr_test::Framing::kChunked;
      local(std::move(file));
      break;
    }
    case Kind::Nginx:
      nginx(false);
      break;
    case Kind::NginxTls:
      nginx(true);
      break;
    case Kind::Ftp:
      vsftpd(VsftpdOptions::Tls::None, "ftp");
      break;
    case Kind::Ftpes:
      vsftpd(VsftpdOptions::Tls::Explicit, "ftpes");
      break;
    case Kind::Ftps:
      vsftpd(VsftpdOptions::Tls::Implicit, "ftps");
      break;
    case Kind::FtpLogin:
      if (!Pyftpdlib::installed()) {
        served.skipped = "pyftpdlib is not installed";
        break;
      }
      served.pyftpdlib = std::make_unique<Pyftpdlib>(root);
      served.url =
          "ftp://user:pass@127.0.0.1:" + std::to_string(served.pyftpdlib->port()) + "/big.bin";
      if (!served.pyftpdlib->ready()) served.skipped = "pyftpdlib did not start";
      break;
  }
  return served;
}

// The part file and state file of a download stopped halfway: the first half on disk, the rest
// still to fetch.
void stopped_halfway(const fs::path& file, const url::Url& url, std::uint64_t part_size,
                     std::optional<std::string> etag) {
  const std::uint64_t half = kSize / 2;
  std::string part = jvr_test::pattern_bytes(0, half);
  part.resize(part_size, '\0');
  jvr_test::write_file(naming::part_path(file), part);
  state::ResumeState state;
  state.url = url;
  state.final_url = url;
  state.dest = file;
  state.size = kSize;
  if (etag) {
    state.validators.etag = etag;
    state.validators.etag_host = "127.0.0.1";
  }
  state.segments = {{0, half, half}, {half, half, kSize}};
  ASSERT_TRUE(state.write(state::state_path(file)).has_value());
}

class RunScenarios : public ::testing::Test {
 protected:
  Download start(Request request, Options options) {
    return Download::start_with(runtime_.executor(), std::move(request), std::move(options));
  }
  std::expected<Download, Error> resume(const fs::path& file, Options options,
                                        http::Headers headers = {}) {
    return Download::resume(runtime_.executor(), state::state_path(file), std::move(headers),
                            std::move(options));
  }

  rt::Runtime runtime_{2};
  jvr_test::TempDir root_;
  jvr_test::TempDir downloads_;
};

TEST_F(RunScenarios, FreshRunsAreByteExact) {
  struct Case {
    const char* name;
    Kind kind;
    const char* connected;  // how the connected event begins
  };
  const Case cases[] = {
      {"http", Kind::Http, "Connected to 127.0.0.1: 200 OK, size "},
      {"http without ranges", Kind::HttpNoRanges, "Connected to 127.0.0.1: 200 OK, size "},
      {"http of unknown size", Kind::HttpUnknownSize,
       "Connected to 127.0.0.1: 200 OK, size unknown"},
      {"nginx", Kind::Nginx, "Connected to 127.0.0.1: 200 OK, size "},
      {"nginx over https", Kind::NginxTls, "Connected to 127.0.0.1: 200 OK, size "},
      {"vsftpd", Kind::Ftp, "Connected to 127.0.0.1 (FTP), size "},
      {"vsftpd, explicit TLS", Kind::Ftpes, "Connected to 127.0.0.1 (FTPS), size "},
      {"vsftpd, implicit TLS", Kind::Ftps, "Connected to 127.0.0.1 (FTPS), size "},
      {"pyftpdlib with a login", Kind::FtpLogin, "Connected to 127.0.0.1 (FTP), size "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    jvr_test::TempDir root;
    jvr_test::TempDir folder;
    Served served = serve(c.kind, root.path());
    if (served.skipped) {
      std::cout << "[ SKIPPED  ] " << c.name << ": " << *served.skipped << "\n";
      continue;
    }
    Options options = quick();
    if (!served.root.empty()) options.roots.push_back(served.root);
    const Ended ended = wait_end(runtime_, start(to_folder(served.url, folder.path()), options));
    expect_exact(ended, folder.path() / "big.bin");
    EXPECT_TRUE(has_event(ended.snapshot, c.connected)) << events(ended.snapshot);
    EXPECT_EQ(ended.snapshot.url.str().find(":pass@"), std::string::npos);
  }
}

// What the first answer says decides the run: where it came from, the range it holds, and where
// to ask when the address itself fails.
TEST_F(RunScenarios, FirstAnswers) {
  jvr_test::HttpServer server;
  const jvr_test::FileResource file{.body = jvr_test::Body::pattern(kSize), .etag = "\"v1\""};
  server.on_file("/big.bin", file);
  server.on("/old/big.bin", jvr_test::HttpResponse::redirect(302, "/big.bin"));
  server.on("/gone/big.bin", jvr_test::HttpResponse::text(404, "no such file"));
  server.on("/elsewhere/big.bin", [](const jvr_test::HttpRequest&) {
    jvr_test::HttpResponse answer;
    answer.status = 206;
    answer.headers.add("Content-Range", "bytes 5-99/100");
    answer.body = jvr_test::Body::pattern(kSize).slice(5, 95);
    return answer;
  });
  server.on("/unsized/big.bin", [](const jvr_test::HttpRequest&) {
    jvr_test::HttpResponse answer;
    answer.status = 206;
    answer.headers.add("Content-Range", "bytes 0-" + std::to_string(kSize - 1) + "/*");
    answer.body = jvr_test::Body::pattern(kSize);
    return answer;
  });
  struct Case {
    const char* name;
    const char* path;
    std::optional<std::uint64_t> byte_cap;
    std::optional<std::string> browser_path;
    std::string event;    // one of the run's events
    std::string failure;  // empty: the file arrives whole
  };
  const std::vector<Case> cases = {
      {"redirected", "/old/big.bin", std::nullopt, std::nullopt,
       "Connected to 127.0.0.1 (redirected): 200 OK, size " + disk::human(kSize), ""},
      {"capped requests", "/big.bin", 200'000, std::nullopt,
       "Connected to 127.0.0.1: 206 Partial Content, size " + disk::human(kSize), ""},
      {"the browser's address", "/gone/big.bin", std::nullopt, "/big.bin",
       "127.0.0.1: server answered 404 Not Found; asking where the browser's download ended "
       "(127.0.0.1)",
       ""},
      {"a first range of unknown total", "/unsized/big.bin", std::nullopt, std::nullopt,
       "Connected to 127.0.0.1: 206 Partial Content, size unknown", ""},
      {"a first range elsewhere than 0", "/elsewhere/big.bin", std::nullopt, std::nullopt,
       "Failed: server sent an unexpected range: probe started at 5", "probe started at 5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    jvr_test::TempDir folder;
    Options options = quick();
    options.byte_cap = c.byte_cap;
    if (c.browser_path) options.browser_url = address(server.url(*c.browser_path));
    const std::size_t asked_before = server.request_count();
    const Ended ended =
        wait_end(runtime_, start(to_folder(server.url(c.path), folder.path()), options));
    EXPECT_THAT(events(ended.snapshot), HasSubstr(c.event));
    if (c.failure.empty()) {
      expect_exact(ended, folder.path() / "big.bin");
    } else {
      ASSERT_TRUE(ended.result.has_value());
      ASSERT_FALSE(ended.result->has_value());
      EXPECT_THAT(ended.result->error().text(), HasSubstr(c.failure));
    }
    if (c.byte_cap) {
      const auto requests = server.requests();
      ASSERT_GT(requests.size(), asked_before);
      EXPECT_EQ(requests[asked_before].headers.get("Range"), "bytes=0-199999");
      for (std::size_t i = asked_before; i < requests.size(); ++i) {
        EXPECT_TRUE(requests[i].headers.has("Range")) << "request " << i;
      }
    }
  }
}

TEST_F(RunScenarios, DestinationRefusals) {
  jvr_test::HttpServer server;
  server.on_file("/big.bin", {.body = jvr_test::Body::pattern(kSize)});
  jvr_test::write_file(downloads_ / "plain.txt", "a file, not a folder");
  const fs::path held = downloads_ / "held.bin";
  auto reservation = naming::reserve(held);
  ASSERT_TRUE(reservation.has_value());
  struct Case {
    const char* name;
    Request request;
    Error error;
  };
  const fs::path long_name = downloads_ / (std::string(250, 'n') + ".bin");
  const Case cases[] = {
      {"the exact path is being downloaded", to_file(server.url("/big.bin"), held),
       Error::InUse{held}},
      {"a file stands where a folder of the path belongs",
       to_folder(server.url("/big.bin"), downloads_ / "plain.txt/sub"),
       Error::DestinationUnavailable{downloads_ / "plain.txt", true}},
      {"the download folder is a file", to_folder(server.url("/big.bin"), downloads_ / "plain.txt"),
       Error::DestinationUnavailable{downloads_ / "plain.txt", true}},
      {"no room for the part file's suffix", to_file(server.url("/big.bin"), long_name),
       Error::PathTooLong{long_name}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Ended ended = wait_end(runtime_, start(c.request, quick()));
    ASSERT_TRUE(ended.result.has_value());
    ASSERT_FALSE(ended.result->has_value());
    EXPECT_EQ(ended.result->error(), c.error) << ended.result->error().text();
  }
  EXPECT_FALSE(fs::exists(naming::part_path(held)));
}

// The part file's disk fills up, fails or writes less than asked, whether many connections or
// one stream write it; the flush before the rename fails. A failed run leaves no file under
// the final name.
TEST_F(RunScenarios, DiskFaults) {
  jvr_test::HttpServer server;
  server.on_file("/big.bin", {.body = jvr_test::Body::pattern(kSize)});
  server.on_file("/whole.bin", {.body = jvr_test::Body::pattern(kSize), .accept_ranges = false});
  const Error io = Error::from(jvr_platform::IoError::from_errno(EIO));
  struct Case {
    const char* name;
    const char* path;
    fakes::Faults faults;
    std::optional<Error> error;  // none: the download completes
  };
  const Case cases[] = {
      {"a full disk, many connections",
       "/big.bin",
       {.room = 300'000, .error = ENOSPC},
       Error::DiskFull{}},
      {"a full disk, one stream",
       "/whole.bin",
       {.room = 300'000, .error = ENOSPC},
       Error::DiskFull{}},
      {"an I/O error, many connections", "/big.bin", {.room = 300'000, .error = EIO}, io},
      {"short writes, many connections", "/big.bin", {.most_per_write = 65'537}, std::nullopt},
      {"short writes, one stream", "/whole.bin", {.most_per_write = 999}, std::nullopt},
      {"the last flush fails", "/big.bin", {.sync_error = EIO}, io},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    jvr_test::TempDir folder;
    Options options = quick();
    options.files = std::make_shared<fakes::FaultyFiles>(c.faults);
    const Ended ended =
        wait_end(runtime_, start(to_folder(server.url(c.path), folder.path()), options));
    if (!c.error) {
      expect_exact(ended, folder.path() / fs::path(c.path).filename());
      continue;
    }
    ASSERT_TRUE(ended.result.has_value()) << "still running\n" << events(ended.snapshot);
    ASSERT_FALSE(ended.result->has_value()) << events(ended.snapshot);
    EXPECT_EQ(ended.result->error(), *c.error) << ended.result->error().text();
    EXPECT_FALSE(fs::exists(folder.path() / fs::path(c.path).filename()));
  }
}

TEST_F(RunScenarios, WebPageWhereAFileWasExpected) {
  jvr_test::HttpServer server;
  jvr_test::HttpResponse page;
  page.headers.add("Content-Type", "text/html; charset=utf-8");
  page.body = "<!DOCTYPE html><html><head><title>Please wait</title></head><body>" +
              std::string(2000, ' ') + "</body></html>";
  server.on("/report.pdf", page);
  const fs::path file = downloads_ / "report.pdf";
  const Ended ended = wait_end(runtime_, start(to_file(server.url("/report.pdf"), file), quick()));
  ASSERT_TRUE(ended.result.has_value());
  ASSERT_FALSE(ended.result->has_value());
  EXPECT_EQ(ended.result->error(), Error(Error::GotWebPage{}));
  EXPECT_EQ(ended.snapshot.state, RunState::Failed);
  EXPECT_FALSE(fs::exists(file));
}

// Before a fresh run empties or creates a part file, an old state file beside it must be gone:
// a crash in between would otherwise leave a state claiming segments over zeros.
TEST_F(RunScenarios, OldStateFileGoesBeforeThePartFileIsMade) {
  jvr_test::HttpServer server;
  server.on_file("/big.bin", {.body = jvr_test::Body::pattern(kSize), .etag = "\"v1\""});
  struct Case {
    const char* name;
    bool names_file;
    bool old_part;  // a part file of the earlier download is there too
  };
  const Case cases[] = {
      {"exact path with its old part file", true, true},
      {"exact path", true, false},
      {"folder, the old state outliving its part file", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    jvr_test::TempDir folder;
    const fs::path file = folder / "big.bin";
    stopped_halfway(file, address(server.url("/big.bin")), kSize, "\"v1\"");
    if (!c.old_part) fs::remove(naming::part_path(file));
    Options options = quick();
    struct Seen {
      bool called = false;
      bool state_there = true;
      std::uintmax_t part_size = 1;
    };
    auto seen = std::make_shared<Seen>();
    options.mark_hook = [seen, file](const fs::path& part) {
      seen->called = true;
      seen->state_there = fs::exists(state::state_path(file));
      seen->part_size = fs::file_size(part);
    };
    Request request = c.names_file ? to_file(server.url("/big.bin"), file)
                                   : to_folder(server.url("/big.bin"), folder.path());
    const Ended ended = wait_end(runtime_, start(std::move(request), options));
    EXPECT_TRUE(seen->called);
    EXPECT_FALSE(seen->state_there);
    EXPECT_EQ(seen->part_size, 0u);
    expect_exact(ended, file);
  }
}

TEST_F(RunScenarios, ResumeRefusals) {
  jvr_test::HttpServer server;
  // The file changed since the download stopped: a new entity tag.
  server.on_file("/big.bin", {.body = jvr_test::Body::pattern(kSize), .etag = "\"v2\""});
  std::unique_ptr<Vsftpd> vsftpd;
  jvr_test::write_file(root_ / "big.bin", jvr_test::pattern_bytes(0, kSize - 1000));
  if (Vsftpd::installed()) vsftpd = std::make_unique<Vsftpd>(root_.path());
  const std::string ftp_url =
      vsftpd ? "ftp://127.0.0.1:" + std::to_string(vsftpd->port()) + "/big.bin" : "";

  struct Case {
    const char* name;
    bool ftp;
    std::uint64_t part_size;
    bool moved;  // the state file is read from another folder than its file's
    std::string sentence;
  };
  const std::vector<Case> cases = {
      {"changed on the web server", false, kSize, false, "the file changed on the server"},
      {"changed on the FTP server", true, kSize, false, "the file changed on the server"},
      {"part file one byte short", false, kSize - 1, false, ": part file has the wrong size"},
      {"state file moved", false, kSize, true, ": does not belong to the file it names"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.ftp && !vsftpd) {
      std::cout << "[ SKIPPED  ] " << c.name << ": vsftpd is not installed\n";
      continue;
    }
    jvr_test::TempDir folder;
    const fs::path file = folder / "big.bin";
    stopped_halfway(file, address(c.ftp ? ftp_url : server.url("/big.bin")), c.part_size,
                    c.ftp ? std::nullopt : std::optional<std::string>("\"v1\""));
    fs::path state_file = state::state_path(file);
    if (c.moved) {
      fs::create_directories(folder / "elsewhere");
      const fs::path moved = folder / "elsewhere" / state_file.filename();
      fs::rename(state_file, moved);
      state_file = moved;
    }
    auto download = Download::resume(runtime_.executor(), state_file, {}, quick());
    ASSERT_TRUE(download.has_value()) << download.error().text();
    const Ended ended = wait_end(runtime_, std::move(*download));
    ASSERT_TRUE(ended.result.has_value());
    ASSERT_FALSE(ended.result->has_value()) << events(ended.snapshot);
    EXPECT_THAT(ended.result->error().text(), HasSubstr(c.sentence)) << events(ended.snapshot);
    // The resume never touches the part file's length.
    EXPECT_EQ(fs::file_size(naming::part_path(file)), c.part_size);
    EXPECT_FALSE(fs::exists(file));
  }
}

TEST_F(RunScenarios, ResumeOfAFinishedDownload) {
  const fs::path file = downloads_ / "big.bin";
  jvr_test::write_file(file, whole());
  std::atomic<std::uint64_t> counted{0};
  const verify::Hash right = verify::digest_counted(file, verify::Algo::Sha256, counted).value();
  verify::Hash wrong = right;
  wrong.value[0] ^= 0xff;
  struct Case {
    const char* name;
    std::optional<verify::Hash> in_state;
    std::optional<verify::Hash> in_options;
    const char* event;  // none: the run fails
  };
  const Case cases[] = {
      {"no checksum known", std::nullopt, std::nullopt,
       "Already complete: accepted by its size alone"},
      {"the saved checksum matches", right, std::nullopt,
       "Already complete: checksum verified (SHA-256)"},
      {"the given checksum matches", wrong, right, "Already complete: checksum verified (SHA-256)"},
      {"the saved checksum differs", wrong, std::nullopt, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    state::ResumeState state;
    state.url = address("http://127.0.0.1:9/big.bin");
    state.final_url = state.url;
    state.dest = file;
    state.size = kSize;
    state.segments = {{0, 0, kSize}};
    state.checksum = c.in_state;
    ASSERT_TRUE(state.write(state::state_path(file)).has_value());
    Options options = quick();
    options.checksum = c.in_options;
    auto download = resume(file, options);
    ASSERT_TRUE(download.has_value()) << download.error().text();
    const Ended ended = wait_end(runtime_, std::move(*download));
    ASSERT_TRUE(ended.result.has_value());
    if (c.event) {
      ASSERT_TRUE(ended.result->has_value()) << ended.result->error().text();
      EXPECT_EQ(**ended.result, (Outcome{file, kSize}));
      EXPECT_TRUE(has_event(ended.snapshot, c.event)) << events(ended.snapshot);
      EXPECT_FALSE(fs::exists(state::state_path(file)));
    } else {
      ASSERT_FALSE(ended.result->has_value());
      EXPECT_EQ(ended.result->error(), Error(Error::ChecksumMismatch{"SHA-256"}));
      EXPECT_TRUE(fs::exists(state::state_path(file)));
    }
    EXPECT_TRUE(jvr_test::read_file(file) == whole());
  }
}

// A server's digest is of the bytes it sends; with a Content-Encoding those are not the file's.
TEST_F(RunScenarios, ServerDigestsOnlyWithoutAContentEncoding) {
  struct Case {
    const char* name;
    std::optional<std::string> encoding;
    bool mismatch;
  };
  const Case cases[] = {
      {"no encoding", std::nullopt, true},
      {"identity", "identity", true},
      {"gzip", "gzip", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    jvr_test::HttpServer server;
    auto encoding = c.encoding;
    server.on("/big.bin", [encoding](const jvr_test::HttpRequest& request) {
      jvr_test::FileResource file{.body = jvr_test::Body::pattern(kSize)};
      auto answer = jvr_test::file_response(file, request);
      // MD5 of nothing like the file.
      answer.headers.add("Content-MD5", "AAAAAAAAAAAAAAAAAAAAAA==");
      if (encoding) answer.headers.add("Content-Encoding", *encoding);
      return answer;
    });
    jvr_test::TempDir folder;
    const Ended ended =
        wait_end(runtime_, start(to_folder(server.url("/big.bin"), folder.path()), quick()));
    ASSERT_TRUE(ended.result.has_value());
    if (c.mismatch) {
      ASSERT_FALSE(ended.result->has_value());
      EXPECT_EQ(ended.result->error(), Error(Error::ChecksumMismatch{"MD5"}));
    } else {
      expect_exact(ended, folder.path() / "big.bin");
    }
  }
}

// Waits until the state file of `file` shows bytes on disk, short of the whole file.
bool shows_progress(const fs::path& file) {
  const auto deadline = std::chrono::steady_clock::now() + kLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    auto state = state::ResumeState::load(state::state_path(file));
    if (state && state->downloaded() > 0 && state->downloaded() < state->size) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// An FTP login's password never reaches the state file; the resume gets it from a Basic
// Authorization header.
TEST_F(RunScenarios, FtpDownloadWithAPasswordResumes) {
  if (!Pyftpdlib::installed()) GTEST_SKIP() << "pyftpdlib is not installed";
  Served served = serve(Kind::FtpLogin, root_.path());
  ASSERT_FALSE(served.skipped) << *served.skipped;
  const fs::path file = downloads_ / "big.bin";
  Options slow = quick();
  slow.speed_limit = kSlowRate;  // bytes per second
  Download download = start(to_folder(served.url, downloads_.path()), slow);
  ASSERT_TRUE(shows_progress(file)) << events(download.snapshot());
  download.cancel();
  const Ended stopped = wait_end(runtime_, std::move(download));
  ASSERT_TRUE(stopped.result.has_value());
  ASSERT_FALSE(stopped.result->has_value()) << events(stopped.snapshot);
  EXPECT_EQ(stopped.result->error(), Error(Error::Cancelled{}));

  const std::string saved = jvr_test::read_file(state::state_path(file));
  EXPECT_EQ(saved.find("pass"), std::string::npos) << saved;
  EXPECT_NE(saved.find("ftp://user@127.0.0.1"), std::string::npos) << saved;

  // "user:pass" in Base64.
  auto resumed = resume(file, quick(), {{"Authorization", "Basic dXNlcjpwYXNz"}});
  ASSERT_TRUE(resumed.has_value()) << resumed.error().text();
  const Ended ended = wait_end(runtime_, std::move(*resumed));
  expect_exact(ended, file);
  EXPECT_THAT(events(ended.snapshot), HasSubstr(" on disk, from 127.0.0.1\n"));
}

TEST_F(RunScenarios, ResumeAnnouncesWhatIsOnDisk) {
  jvr_test::HttpServer server;
  server.on_file("/big.bin", {.body = jvr_test::Body::pattern(kSize), .etag = "\"v1\""});
  const fs::path file = downloads_ / "big.bin";
  stopped_halfway(file, address(server.url("/big.bin")), kSize, "\"v1\"");
  auto download = resume(file, quick());
  ASSERT_TRUE(download.has_value()) << download.error().text();
  const Ended ended = wait_end(runtime_, std::move(*download));
  expect_exact(ended, file);
  const std::string resuming = "Resuming: " + disk::human(kSize / 2) + " of " + disk::human(kSize) +
                               " on disk, from 127.0.0.1";
  EXPECT_TRUE(has_event(ended.snapshot, resuming)) << events(ended.snapshot);
  // The url equals the final address: nothing is asked before the transfer.
  for (const auto& request : server.requests()) {
    EXPECT_TRUE(request.headers.has("Range")) << request.target;
  }
}

// A server that no longer sends parts: the resume starts over from the first byte and says so.
TEST_F(RunScenarios, ResumeFromAServerThatIgnoresRangesStartsOver) {
  jvr_test::HttpServer server;
  server.on_file("/big.bin", {.body = jvr_test::Body::pattern(kSize), .accept_ranges = false});
  const fs::path file = downloads_ / "big.bin";
  stopped_halfway(file, address(server.url("/big.bin")), kSize, std::nullopt);
  auto download = resume(file, quick());
  ASSERT_TRUE(download.has_value()) << download.error().text();
  const Ended ended = wait_end(runtime_, std::move(*download));
  expect_exact(ended, file);
  EXPECT_TRUE(has_event(ended.snapshot,
                        "The server sends no parts of the file: starting over from the first byte"))
      << events(ended.snapshot);
  EXPECT_FALSE(fs::exists(state::state_path(file)));
}

// A download killed with SIGKILL continues from what its state file saved.
TEST_F(RunScenarios, KilledRunResumesByteExact) {
  jvr_test::HttpServer server;
  server.on_file("/big.bin", {.body = jvr_test::Body::pattern(kSize), .etag = "\"v1\""});
  auto self = jvr_platform::current_exe();
  ASSERT_TRUE(self.has_value());
  const fs::path file = downloads_ / "big.bin";
  {
    jvr_test::Child::Options env;
    env.env[kChildEnv] = server.url("/big.bin") + "\t" + downloads_.path().string();
    jvr_test::Child child(*self,
                          {"--gtest_also_run_disabled_tests",
                           "--gtest_filter=RunScenarioChild.DISABLED_SlowDownload"},
                          env);
    ASSERT_TRUE(shows_progress(file));
    child.kill(SIGKILL);
    ASSERT_TRUE(child.wait().has_value());
  }
  ASSERT_TRUE(fs::exists(naming::part_path(file)));
  auto download = resume(file, quick());
  ASSERT_TRUE(download.has_value()) << download.error().text();
  const Ended ended = wait_end(runtime_, std::move(*download));
  expect_exact(ended, file);
  EXPECT_TRUE(has_event(ended.snapshot, "Resuming: ")) << events(ended.snapshot);
}

// Run only as the child of KilledRunResumesByteExact, which kills it part way.
TEST(RunScenarioChild, DISABLED_SlowDownload) {
  const char* given = std::getenv(kChildEnv);
  if (given == nullptr) GTEST_SKIP() << "run by KilledRunResumesByteExact only";
  const std::string text = given;
  const auto tab = text.find('\t');
  ASSERT_NE(tab, std::string::npos);
  rt::Runtime runtime{2};
  Options options = quick();
  options.speed_limit = kSlowRate;
  auto download = Download::start_with(
      runtime.executor(), to_folder(text.substr(0, tab), text.substr(tab + 1)), options);
  wait_end(runtime, std::move(download));
}

// A child copy of this binary running one download in the given mode (see HookedRun).
std::unique_ptr<jvr_test::Child> hooked_child(const std::string& mode, const std::string& url,
                                              const fs::path& folder,
                                              std::optional<fs::path> cwd = std::nullopt) {
  auto self = jvr_platform::current_exe();
  if (!self) return nullptr;
  jvr_test::Child::Options env;
  env.cwd = std::move(cwd);
  env.env[kHookedEnv] = mode + "\t" + url + "\t" + folder.string();
  return std::make_unique<jvr_test::Child>(
      *self,
      std::vector<std::string>{"--gtest_also_run_disabled_tests",
                               "--gtest_filter=RunScenarioChild.DISABLED_HookedRun"},
      env);
}

bool saw_line(jvr_test::Child& child, std::string_view wanted) {
  while (auto line = child.read_line(kLimit)) {
    if (*line == wanted) return true;
  }
  return false;
}

// A run killed after its part file is made and before its first state save leaves an orphan
// part file: the next download of that address takes the name back instead of numbering.
TEST_F(RunScenarios, APartFileLeftBeforeTheFirstSaveIsTakenBack) {
  jvr_test::HttpServer server;
  server.on_file("/big.bin", {.body = jvr_test::Body::pattern(kSize), .etag = "\"v1\""});
  const fs::path file = downloads_ / "big.bin";
  {
    auto child = hooked_child("pause-at-part", server.url("/big.bin"), downloads_.path());
    ASSERT_TRUE(child);
    ASSERT_TRUE(saw_line(*child, "part file made"));
    child->kill(SIGKILL);
    ASSERT_TRUE(child->wait().has_value());
  }
  ASSERT_TRUE(fs::exists(naming::part_path(file)));
  ASSERT_FALSE(fs::exists(state::state_path(file)));

  const Ended ended =
      wait_end(runtime_, start(to_folder(server.url("/big.bin"), downloads_.path()), quick()));
  expect_exact(ended, file);
  EXPECT_EQ(std::distance(fs::directory_iterator(downloads_.path()), fs::directory_iterator()), 1);
}

// A part file without a state file whose run still holds it is not an orphan.
TEST_F(RunScenarios, APartFileItsRunStillHoldsKeepsItsName) {
  jvr_test::HttpServer server;
  server.on_file("/big.bin", {.body = jvr_test::Body::pattern(kSize), .etag = "\"v1\""});
  const fs::path file = downloads_ / "big.bin";
  jvr_test::write_file(naming::part_path(file), "another run's first bytes");
  jvr_platform::UniqueFd held(::open(naming::part_path(file).c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_TRUE(held);
  ASSERT_TRUE(naming::lock_part(held.get()));

  const fs::path numbered = downloads_ / "big (1).bin";
  const Ended ended =
      wait_end(runtime_, start(to_folder(server.url("/big.bin"), downloads_.path()), quick()));
  expect_exact(ended, numbered);
  EXPECT_EQ(jvr_test::read_file(naming::part_path(file)), "another run's first bytes");
}

// A second run of one state file refuses at once and leaves the first one's files alone; the
// first one, in another process, is still running.
TEST_F(RunScenarios, ASecondResumeOfOneStateIsRefused) {
  // The first run's requests wait here until the second run was tried.
  struct Gate {
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;
    void let_through() {
      {
        std::lock_guard held(lock);
        open = true;
      }
      opened.notify_all();
    }
  };
  // Opened on every way out, before the server joins its waiting handlers.
  struct Opens {
    std::shared_ptr<Gate> gate;
    ~Opens() { gate->let_through(); }
  };
  auto gate = std::make_shared<Gate>();
  const jvr_test::FileResource big{.body = jvr_test::Body::pattern(kSize), .etag = "\"v1\""};
  jvr_test::HttpServer server;
  const Opens opens{gate};
  server.on("/big.bin", [gate, big](const jvr_test::HttpRequest& request) {
    std::unique_lock held(gate->lock);
    gate->opened.wait(held, [&] { return gate->open; });
    return jvr_test::file_response(big, request);
  });
  const fs::path file = downloads_ / "big.bin";
  stopped_halfway(file, address(server.url("/big.bin")), kSize, "\"v1\"");
  auto child = hooked_child("resume", server.url("/big.bin"), downloads_.path());
  ASSERT_TRUE(child);
  // Its part file is opened, and locked, before its first request.
  ASSERT_TRUE(server.wait_for_requests(1, kLimit));

  auto second = resume(file, quick());
  std::optional<Ended> ended;
  if (second) ended = wait_end(runtime_, std::move(*second));
  child->kill(SIGKILL);
  ASSERT_TRUE(child->wait().has_value());
  gate->let_through();
  ASSERT_TRUE(second.has_value()) << second.error().text();
  ASSERT_TRUE(ended->result.has_value());
  ASSERT_FALSE(ended->result->has_value());
  EXPECT_EQ(ended->result->error(), Error(Error::InUse{file})) << ended->result->error().text();
  EXPECT_TRUE(fs::exists(state::state_path(file)));
  EXPECT_TRUE(fs::exists(naming::part_path(file)));

  // Once the first run is gone the state resumes.
  auto third = resume(file, quick());
  ASSERT_TRUE(third.has_value()) << third.error().text();
  expect_exact(wait_end(runtime_, std::move(*third)), file);
}

// A part file that is a symbolic link is never written through, whichever way the run comes to
// it: the file it points at stays as it was.
TEST_F(RunScenarios, APartFileThatIsALinkIsNeverWrittenThrough) {
  jvr_test::HttpServer server;
  server.on_file("/big.bin", {.body = jvr_test::Body::pattern(kSize), .etag = "\"v1\""});
  const std::string victim_bytes(kSize, 'v');
  struct Case {
    const char* name;
    bool resume;
    bool names_file;
    std::optional<std::string> saved_as;  // none: the run fails
  };
  const Case cases[] = {
      {"resume", true, false, std::nullopt},
      {"exact path", false, true, std::nullopt},
      {"folder", false, false, "big (1).bin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    jvr_test::TempDir folder;
    jvr_test::TempDir elsewhere;
    const fs::path victim = elsewhere / "precious";
    jvr_test::write_file(victim, victim_bytes);
    const fs::path file = folder / "big.bin";
    if (c.resume) stopped_halfway(file, address(server.url("/big.bin")), kSize, "\"v1\"");
    fs::remove(naming::part_path(file));
    fs::create_symlink(victim, naming::part_path(file));

    Ended ended;
    if (c.resume) {
      auto download = resume(file, quick());
      ASSERT_TRUE(download.has_value()) << download.error().text();
      ended = wait_end(runtime_, std::move(*download));
    } else {
      Request request = c.names_file ? to_file(server.url("/big.bin"), file)
                                     : to_folder(server.url("/big.bin"), folder.path());
      ended = wait_end(runtime_, start(std::move(request), quick()));
    }
    ASSERT_TRUE(ended.result.has_value());
    if (c.saved_as) {
      expect_exact(ended, folder / *c.saved_as);
    } else {
      EXPECT_FALSE(ended.result->has_value());
    }
    EXPECT_TRUE(jvr_test::read_file(victim) == victim_bytes);
    EXPECT_TRUE(fs::is_symlink(naming::part_path(file)));
  }
}

// A download given a relative path keeps it absolute in its state, so that it resumes from
// another working folder.
TEST_F(RunScenarios, ARelativeDestinationResumesFromAnotherFolder) {
  jvr_test::HttpServer server;
  server.on_file("/big.bin", {.body = jvr_test::Body::pattern(kSize), .etag = "\"v1\""});
  const fs::path file = downloads_ / "big.bin";
  {
    auto child = hooked_child("relative", server.url("/big.bin"), "big.bin", downloads_.path());
    ASSERT_TRUE(child);
    ASSERT_TRUE(shows_progress(file));
    child->kill(SIGKILL);
    ASSERT_TRUE(child->wait().has_value());
  }
  auto state = state::ResumeState::load(state::state_path(file));
  ASSERT_TRUE(state) << state.error();
  EXPECT_TRUE(state->dest.is_absolute()) << state->dest;
  EXPECT_EQ(state->dest, file);
  auto download = resume(file, quick());
  ASSERT_TRUE(download.has_value()) << download.error().text();
  const Ended ended = wait_end(runtime_, std::move(*download));
  ASSERT_TRUE(ended.result.has_value() && ended.result->has_value())
      << (ended.result ? ended.result->error().text() : "still running");
  EXPECT_TRUE(fs::equivalent((*ended.result)->path, file));
  EXPECT_TRUE(jvr_test::read_file(file) == whole());
}

// A folder on a file system of no size cannot hold the file, which is not the same as a full
// disk.
TEST_F(RunScenarios, AFolderThatCannotHoldFilesSaysSo) {
  if (!fs::is_directory("/proc")) GTEST_SKIP() << "no /proc";
  jvr_test::HttpServer server;
  server.on_file("/big.bin", {.body = jvr_test::Body::pattern(kSize), .etag = "\"v1\""});
  const Ended ended =
      wait_end(runtime_, start(to_folder(server.url("/big.bin"), "/proc"), quick()));
  ASSERT_TRUE(ended.result.has_value());
  ASSERT_FALSE(ended.result->has_value());
  EXPECT_EQ(ended.result->error().text(), "disk: the folder /proc cannot hold files");
}

// Run only as the child of the tests above: "pause-at-part" stops for good once the part file
// is made; "resume" resumes big.bin in the folder; "relative" downloads slowly to a relative
// path.
TEST(RunScenarioChild, DISABLED_HookedRun) {
  const char* given = std::getenv(kHookedEnv);
  if (given == nullptr) GTEST_SKIP() << "run by the hooked scenarios only";
  const std::string text = given;
  const auto first = text.find('\t');
  const auto second = text.find('\t', first + 1);
  ASSERT_NE(second, std::string::npos);
  const std::string mode = text.substr(0, first);
  const std::string url = text.substr(first + 1, second - first - 1);
  const fs::path folder = text.substr(second + 1);
  rt::Runtime runtime{2};
  Options options = quick();
  if (mode == "pause-at-part") {
    options.mark_hook = [](const fs::path&) {
      std::cout << "part file made" << std::endl;
      for (;;)
        ::pause();
    };
    wait_end(runtime, Download::start_with(runtime.executor(), to_folder(url, folder), options));
    return;
  }
  if (mode == "relative") {
    // `folder` is the file's path, relative to the working folder the parent gave.
    options.speed_limit = kSlowRate;
    wait_end(runtime, Download::start_with(runtime.executor(), to_file(url, folder), options));
    return;
  }
  auto download =
      Download::resume(runtime.executor(), state::state_path(folder / "big.bin"), {}, options);
  ASSERT_TRUE(download.has_value());
  wait_end(runtime, std::move(*download));
}

}  // namespace
}  // namespace jvr_engine::download
