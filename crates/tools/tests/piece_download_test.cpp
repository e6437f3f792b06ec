// The piece downloader against local servers: HLS copies that ffmpeg makes (AES-128, one file
// with byte ranges, fMP4), a scripted server for the faults, a stop and the resume after it.

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fakes/fake_clock.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_test/http_server.hpp"
#include "jvr_test/temp_dir.hpp"
#include "jvr_tools/list_pieces.hpp"
#include "jvr_tools/piece_download.hpp"
#include "support/shell.hpp"

namespace jvr_tools::pieces {

// How gtest shows an end that differs.
void PrintTo(const Ended& ended, std::ostream* out) {
  // Whatever is neither done nor stopped is read as a failure, so a further kind of end would
  // throw here. The function stands outside the unnamed namespace because gtest finds it through
  // the type of its argument, and that lookup does not reach in there.
  if (const auto* done = std::get_if<Ended::Done>(&ended.value)) {
    *out << "done " << done->bytes;
  } else if (std::holds_alternative<Ended::Stopped>(ended.value)) {
    *out << "stopped";
  } else {
    *out << "failed: " << std::get<Ended::Failed>(ended.value).message;
  }
}

namespace {

namespace fs = std::filesystem;
using jvr_engine::url::Url;
using jvr_test::HttpRequest;
using jvr_test::HttpResponse;
using jvr_test::HttpServer;
using testing::shell;

Url address_of(std::string_view text) {
  return *Url::parse(text);
}

void serve_folder(HttpServer& server, const fs::path& dir) {
  server.on_prefix("/", [dir](const HttpRequest& request) {
    // The leading slash has to go: joined to an absolute path, the folder would be dropped and the
    // path taken from the root of the disk.
    const fs::path path = dir / request.path().substr(1);
    // Without the test for ".." a request could climb out of the folder.
    if (request.path().find("..") != std::string::npos || !fs::is_regular_file(path))
      return HttpResponse::text(404, "none");
    jvr_test::FileResource file;
    file.body = jvr_test::Body::file(path);
    // The request goes along so that its byte range can be answered, which the single-file
    // playlist depends on.
    return jvr_test::file_response(file, request);
  });
}

// Counts since the server started. A test that wants the requests of one run takes the count
// before it and subtracts.
std::size_t asked(const HttpServer& server, std::string_view path) {
  std::size_t n = 0;
  for (const auto& request : server.requests())
    n += request.path() == path ? 1 : 0;
  return n;
}

// The whole note has to match, so the tests fix the exact wording that a user reads.
bool has_note(const std::vector<std::string>& notes, std::string_view text) {
  for (const auto& note : notes)
    if (note == text) return true;
  return false;
}

std::string ended_text(const Ended& ended) {
  std::ostringstream out;
  PrintTo(ended, &out);
  return out.str();
}

// A runtime and the clock the download waits on, moved on whenever the download waits.
class Runner {
 public:
  // The download sleeps on the same clock that run() moves, so its back-offs take next to no real
  // time.
  Runner() { options.clock = clock; }

  Ended run(Job job) {
    return run(std::move(job), [] {});
  }

  // Runs `meanwhile` on this thread once the download waits on the clock, instead of moving it.
  template <class F>
  Ended run(Job job, F meanwhile, bool drive = true) {
    // Options and shared state set on the job itself are replaced here. A test changes the
    // Runner's members instead.
    job.options = options;
    job.shared = shared;
    auto job_shared = shared;
    // The download blocks a thread of its own, which leaves this one free to move the clock or to
    // call `meanwhile`.
    auto ending = std::async(std::launch::async, [this, job = std::move(job)]() mutable {
      return runtime.block_on(download(std::move(job)));
    });
    while (ending.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
      // Nobody sleeps on the clock within 20 ms, so the download is working or has ended; the loop
      // looks again.
      if (!clock->await_sleepers(1, std::chrono::milliseconds(20))) continue;
      // The clock stays where it is from here on. What `meanwhile` did has to end the download, or
      // the get() below would not return.
      if (!drive) {
        meanwhile();
        break;
      }
      const auto left = clock->waits();
      // The sleeper may have gone between the check above and this look, and front() needs an
      // entry.
      if (left.empty()) continue;
      {
        std::lock_guard guard(lock);
        // Recorded in the order they are served, so that a test can compare a whole row of
        // back-offs with what it expects.
        waited.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(left.front()));
      }
      // Moves by exactly the wait just recorded, which is enough to wake that sleeper.
      clock->advance(left.front());
    }
    // The notes are taken after the end, or the last ones could be missed. They are added to those
    // of earlier runs, so a test with several runs clears `notes` in between.
    const Ended ended = ending.get();
    auto got = job_shared->take_notes();
    notes.insert(notes.end(), got.begin(), got.end());
    return ended;
  }

  jvr_engine::rt::Runtime runtime{2};
  std::shared_ptr<jvr_engine::fakes::FakeClock> clock =
      std::make_shared<jvr_engine::fakes::FakeClock>();
  jvr_engine::download::Options options;
  // Holds the counters and notes of a run. Tests that run a second download put a new one in place
  // first, so that it starts from zero.
  std::shared_ptr<Shared> shared = std::make_shared<Shared>();
  std::vector<std::string> notes;
  std::mutex lock;
  std::vector<std::chrono::milliseconds> waited;
};

// HLS copies of one short test video, made once for all tests.
class HlsCopies : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new jvr_test::TempDir();
    const fs::path d = dir_->path();
    // The quotes close before a file name is added, as in '/tmp/x'/src.ts, which the shell joins
    // into one word.
    const std::string q = "'" + d.string() + "'";
    const std::string ffmpeg = "ffmpeg -nostdin -v error -y ";
    // Ten pictures a second for four seconds with a key frame at least every tenth one gives four
    // places or more to cut. The copies below do not encode again and can be cut only at key
    // frames, so the 0.5 seconds they ask for yield about one segment a second, and the tests
    // count on four.
    ok_ = shell(ffmpeg +
                "-f lavfi -i testsrc=duration=4:size=96x64:rate=10 "
                "-f lavfi -i sine=duration=4:sample_rate=8000 -c:v mpeg4 -g 10 -c:a aac "
                "-b:a 24k -shortest -f mpegts " +
                q + "/src.ts")
              .ok;
    // From here on a failed step keeps the later ones from running, and SetUp reports it for each
    // test.
    ok_ = ok_ && shell("mkdir -p " + q + "/enc " + q + "/seq " + q + "/plain " + q + "/single " +
                       q + "/fmp4")
                     .ok;
    // Both encrypted folders use the same 16 random bytes, so they differ only in how the IV is
    // found.
    ok_ = ok_ && shell("openssl rand 16 > " + q + "/enc/key.bin && cp " + q + "/enc/key.bin " + q +
                       "/seq/key.bin")
                     .ok;
    // The first line is the key's address as the playlist will name it, relative to itself. The
    // second is the file ffmpeg reads the key from.
    ok_ = ok_ && shell("printf 'key.bin\\n%s\\n' " + q + "/enc/key.bin > " + q + "/key.info").ok;
    // ffmpeg's own encryption, which names its IV in the playlist.
    ok_ = ok_ && shell(ffmpeg + "-i " + q +
                       "/src.ts -c copy -f hls -hls_time 0.5 -hls_list_size 0 "
                       "-hls_key_info_file " +
                       q + "/key.info -hls_segment_filename " + q + "/enc/seg%03d.ts " + q +
                       "/enc/index.m3u8")
                     .ok;
    // The same segments encrypted with the media sequence numbers as IVs, which the playlist
    // leaves out.
    ok_ = ok_ && shell(ffmpeg + "-i " + q +
                       "/src.ts -c copy -f hls -hls_time 0.5 -hls_list_size 0 "
                       "-hls_segment_filename " +
                       q + "/plain/seg%03d.ts " + q + "/plain/index.m3u8")
                     .ok;
    // Encrypts the plain segments one by one with an IV that counts from 5, the playlist's media
    // sequence: the first gets 5, written as 32 hex digits, the next 6. One failed segment ends
    // the command with an error. The plain segments are then joined in playlist order as a second
    // reference.
    ok_ =
        ok_ && shell("cd " + q +
                     " && K=$(od -An -tx1 enc/key.bin | tr -d ' \\n') && n=5 && "
                     "printf '#EXTM3U\\n#EXT-X-MEDIA-SEQUENCE:5\\n"
                     "#EXT-X-KEY:METHOD=AES-128,URI=\"key.bin\"\\n' > seq/index.m3u8 && "
                     "for s in $(grep -v '^#' plain/index.m3u8); do "
                     "openssl aes-128-cbc -K $K -iv $(printf %032x $n) -in plain/$s -out seq/$s && "
                     "printf '#EXTINF:1,\\n%s\\n' $s >> seq/index.m3u8 && n=$((n+1)) || exit 1; "
                     "done && echo '#EXT-X-ENDLIST' >> seq/index.m3u8 && "
                     "cat $(grep -v '^#' plain/index.m3u8 | sed 's|^|plain/|') > plain-joined.ts")
                   .ok;
    // Puts the segments into one index.ts, which the playlist addresses by byte ranges.
    ok_ = ok_ && shell(ffmpeg + "-i " + q +
                       "/src.ts -c copy -f hls -hls_time 0.5 -hls_list_size 0 "
                       "-hls_flags single_file " +
                       q + "/single/index.m3u8")
                     .ok;
    // AAC in a transport stream carries a header on each frame, while MP4 keeps that description
    // once in the track. The bit stream filter makes the change.
    ok_ = ok_ && shell(ffmpeg + "-i " + q +
                       "/src.ts -c copy -bsf:a aac_adtstoasc -f hls "
                       "-hls_time 0.5 -hls_list_size 0 -hls_segment_type fmp4 "
                       "-hls_fmp4_init_filename init.mp4 " +
                       q + "/fmp4/index.m3u8")
                     .ok;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    // A fatal failure in SetUp keeps the test's body from running without its media.
    ASSERT_TRUE(ok_) << "ffmpeg or openssl could not make the test media";
    serve_folder(server_, dir_->path());
  }

  // The playlist read as the video job reads it.
  std::vector<Piece> hls_listed(const std::string& playlist) {
    streams::Stream stream{
        address_of(server_.url(playlist)), {}, streams::Kind{streams::Kind::Hls{}}};
    auto out = runner_.runtime.block_on(streams::list_pieces(stream, {}));
    EXPECT_TRUE(std::holds_alternative<std::vector<Piece>>(out));
    if (auto* list = std::get_if<std::vector<Piece>>(&out)) return *list;
    // An empty list after the failure noted above. The callers' own check of the length then ends
    // the test before it uses a piece.
    return {};
  }

  static jvr_test::TempDir* dir_;
  static bool ok_;
  HttpServer server_;
  Runner runner_;
  jvr_test::TempDir out_;
};

jvr_test::TempDir* HlsCopies::dir_ = nullptr;
bool HlsCopies::ok_ = false;

TEST_F(HlsCopies, EncryptedCopiesDecryptLikeOpensslPerSegment) {
  struct Case {
    std::string folder;
    std::uint64_t first_iv;  // the playlist's own IV, or its first media sequence number
    bool iv_counts;          // the media sequence number is the IV
  };
  // The segments of "enc" are all opened with IV 0, those of "seq" with 5, 6, 7 and so on.
  const Case cases[] = {{"enc", 0, false}, {"seq", 5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const fs::path enc = dir_->path() / c.folder;
    const std::string playlist = jvr_test::read_file(enc / "index.m3u8");
    // Confirms that the media is what the case assumes: a playlist without an IV is exactly the
    // one whose IVs count.
    EXPECT_EQ(playlist.find("IV=") == std::string::npos, c.iv_counts) << playlist;
    const auto pieces = hls_listed("/" + c.folder + "/index.m3u8");
    ASSERT_GE(pieces.size(), 4u);

    // The reference: each segment decrypted by openssl.
    const auto key = shell("od -An -tx1 '" + (enc / "key.bin").string() + "' | tr -d ' \\n'");
    ASSERT_TRUE(key.ok);
    const fs::path reference = out_ / (c.folder + "-reference.ts");
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      ASSERT_TRUE(pieces[i].key.has_value());
      char iv[40];
      // 32 hex digits are the 16 bytes of an IV, and the buffer has room for the closing NUL. For
      // the third piece of "seq" the value is 5 + 2 and the text ends in 07.
      std::snprintf(iv, sizeof iv, "%032llx",
                    static_cast<unsigned long long>(c.first_iv + (c.iv_counts ? i : 0)));
      const fs::path segment = dir_->path() / pieces[i].address.path().substr(1);
      // A call for each segment, since each one carries padding of its own that has to come off
      // before the next is appended.
      ASSERT_TRUE(shell("openssl aes-128-cbc -d -K " + key.out + " -iv " + iv + " -in '" +
                        segment.string() + "' >> '" + reference.string() + "'")
                      .ok);
    }

    const fs::path destination = out_ / (c.folder + ".ts");
    runner_.options.connection_count = 4;
    runner_.notes.clear();
    const std::size_t keys_before = asked(server_, "/" + c.folder + "/key.bin");
    Job job;
    job.pieces = pieces;
    job.target.value = Target::Joined{destination, server_.url("/" + c.folder + "/index.m3u8")};
    const Ended ended = runner_.run(std::move(job));
    ASSERT_TRUE(std::holds_alternative<Ended::Done>(ended.value)) << ended_text(ended);
    EXPECT_EQ(std::get<Ended::Done>(ended.value).bytes, fs::file_size(reference));
    EXPECT_TRUE(shell("cmp '" + destination.string() + "' '" + reference.string() + "'").ok);
    // Compares with the segments as they were before encryption, so a mistake shared by the
    // reference and the download would still show.
    EXPECT_TRUE(shell("cmp '" + destination.string() + "' '" +
                      (dir_->path() / "plain-joined.ts").string() + "'")
                    .ok);
    // Four connections need the same key at about the same time, and it is still asked for once.
    EXPECT_EQ(asked(server_, "/" + c.folder + "/key.bin") - keys_before, 1u);
    // Success leaves neither the folder of pieces nor a half-written file beside the result.
    EXPECT_FALSE(fs::exists(folder(destination)));
    EXPECT_FALSE(fs::exists(destination.string() + ".jvr.part"));
    EXPECT_TRUE(has_note(runner_.notes,
                         std::to_string(pieces.size()) + " pieces, 4 at once, from 127.0.0.1"));
    runner_.shared = std::make_shared<Shared>();
  }
}

TEST_F(HlsCopies, SingleFileRangesJoinIntoTheSameFile) {
  const auto pieces = hls_listed("/single/index.m3u8");
  ASSERT_GE(pieces.size(), 4u);
  // Without ranges the pieces would all be the same whole file.
  for (const auto& piece : pieces)
    ASSERT_TRUE(piece.range.has_value());
  const fs::path destination = out_ / "single.ts";
  runner_.options.connection_count = 3;
  Job job;
  job.pieces = pieces;
  job.target.value = Target::Joined{destination, "single"};
  const Ended ended = runner_.run(std::move(job));
  ASSERT_TRUE(std::holds_alternative<Ended::Done>(ended.value)) << ended_text(ended);
  // The ranges together have to give back the whole index.ts, with no gap, overlap or change of
  // order between connections.
  EXPECT_TRUE(shell("cmp '" + destination.string() + "' '" +
                    (dir_->path() / "single" / "index.ts").string() + "'")
                  .ok);
}

TEST_F(HlsCopies, FragmentedMp4StartsWithItsMapAndPlays) {
  const auto pieces = hls_listed("/fmp4/index.m3u8");
  ASSERT_GE(pieces.size(), 2u);
  // The map is listed as a piece of its own ahead of the segments, because the fragments cannot be
  // decoded without it.
  EXPECT_EQ(pieces.front().address.path(), "/fmp4/init.mp4");
  const fs::path destination = out_ / "film.mp4";
  runner_.options.connection_count = 2;
  Job job;
  job.pieces = pieces;
  job.target.value = Target::Joined{destination, "fmp4"};
  const Ended ended = runner_.run(std::move(job));
  ASSERT_TRUE(std::holds_alternative<Ended::Done>(ended.value)) << ended_text(ended);
  const std::string init = jvr_test::read_file(dir_->path() / "fmp4" / "init.mp4");
  EXPECT_EQ(jvr_test::read_file(destination).substr(0, init.size()), init);
  EXPECT_TRUE(shell("ffprobe -v error '" + destination.string() + "' >/dev/null 2>&1").ok);
}

// A server whose pieces answer as each test scripts them: by path and attempt.
class ScriptedPieces : public ::testing::Test {
 protected:
  using Script = std::function<HttpResponse(std::size_t piece, std::size_t attempt)>;

  void script(std::size_t count, Script answer) {
    count_ = count;
    server_.on_prefix("/p/", [this, answer](const HttpRequest& request) {
      // "/p/" has three characters, so /p/12 gives 12. Pieces count from 0 here, while the notes
      // and errors the tests expect count from 1.
      const std::size_t piece = std::stoul(request.path().substr(3));
      std::size_t attempt = 0;
      {
        // The server answers on threads other than the test's. The lock covers the count alone, so
        // a slow answer does not hold up the other pieces.
        std::lock_guard guard(lock_);
        // The first request for a piece is attempt 1.
        attempt = ++attempts_[piece];
      }
      return answer(piece, attempt);
    });
  }

  static HttpResponse body_of(std::size_t piece) {
    // A letter for each piece makes a lost, doubled or misplaced one visible in the joined file.
    // Letters repeat from piece 26 on, so the test with 40 pieces compares the size alone.
    return HttpResponse::text(200, std::string(1000, static_cast<char>('a' + piece % 26)));
  }

  std::vector<Piece> pieces(std::string_view prefix = "/p/") const {
    std::vector<Piece> out;
    // Needs the count that script() stores, so script() has to be called before pieces() and
    // job().
    for (std::size_t i = 0; i < count_; ++i)
      out.push_back(
          Piece{address_of(server_.url(std::string(prefix) + std::to_string(i))), {}, {}});
    return out;
  }

  Job job(std::uint32_t connections, std::optional<std::vector<fs::path>> files = {}) {
    runner_.options.connection_count = connections;
    // Five retries after the first try make six attempts, and the base of one second is what the
    // doubling waits start from.
    runner_.options.retries = 5;
    runner_.options.retry_base = std::chrono::seconds(1);
    Job out;
    out.pieces = pieces();
    if (files) {
      // A list of files stands for a gallery, which keeps its pieces apart. Without one they are
      // joined into video.mp4.
      out.target.value = Target::Files{*files};
    } else {
      out.target.value = Target::Joined{out_ / "video.mp4", "stream"};
    }
    return out;
  }

  std::size_t attempts(std::size_t piece) {
    std::lock_guard guard(lock_);
    // A piece that was not asked for reads as 0.
    return attempts_[piece];
  }

  HttpServer server_;
  Runner runner_;
  jvr_test::TempDir out_;
  std::size_t count_ = 0;
  std::mutex lock_;
  std::map<std::size_t, std::size_t> attempts_;
};

TEST_F(ScriptedPieces, RetryAfterSetsTheWait) {
  script(3, [](std::size_t piece, std::size_t attempt) {
    if (piece == 1 && attempt == 1) {
      auto busy = HttpResponse::text(503, "busy");
      busy.headers.set("Retry-After", "7");
      return busy;
    }
    return body_of(piece);
  });
  // One connection, so the waits form a single row in a known order.
  const Ended ended = runner_.run(job(1));
  EXPECT_EQ(ended, Ended{Ended::Done{3000}});
  EXPECT_TRUE(
      has_note(runner_.notes, "Connection 1: the piece: the server answered 503; again in 7 s"));
  // The server's seven seconds take the place of the first back-off of one second.
  EXPECT_EQ(runner_.waited, std::vector<std::chrono::milliseconds>{std::chrono::seconds(7)});
  EXPECT_EQ(jvr_test::read_file(out_ / "video.mp4"),
            std::string(1000, 'a') + std::string(1000, 'b') + std::string(1000, 'c'));
}

// Between its pieces a connection that brings bytes goes on over the same link: its row, which
// the progress window shows, never reads "Connecting..." while its bytes grow.
TEST_F(ScriptedPieces, AConnectionBetweenItsPiecesStillSaysItReceives) {
  // Forty short delays give the watcher below, which looks about once a millisecond, many gaps
  // between pieces to catch.
  script(40, [](std::size_t piece, std::size_t) {
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    return body_of(piece);
  });
  std::atomic<bool> running{true};
  std::atomic<bool> seen_lying{false};
  std::thread watch([&] {
    while (running.load()) {
      // Connecting is honest on a row without bytes, so both conditions have to hold at once.
      for (const auto& row : runner_.shared->connections())
        if (row.received > 0 && row.status.is<jvr_engine::download::ConnStatus::Connecting>())
          seen_lying = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  const Ended ended = runner_.run(job(2));
  // The watcher uses variables of this function and has to be stopped and joined before they go
  // out of scope. No check that could leave early stands before the join.
  running = false;
  watch.join();
  EXPECT_EQ(ended, Ended{Ended::Done{40000}});
  EXPECT_FALSE(seen_lying.load()) << "a row that had received bytes read \"Connecting...\"";
}

TEST_F(ScriptedPieces, AServerErrorIsTriedSixTimesWithGrowingWaits) {
  script(5, [](std::size_t piece, std::size_t) {
    return piece == 3 ? HttpResponse::text(500, "broken") : body_of(piece);
  });
  const Ended ended = runner_.run(job(1));
  // The script breaks piece 3 counted from 0, which the message calls piece 4.
  EXPECT_EQ(ended, Ended{Ended::Failed{"piece 4: the piece: the server answered 500"}});
  EXPECT_EQ(attempts(3), 6u);
  using std::chrono::seconds;
  // The wait doubles from the base of one second. Six tries have five waits between them, and none
  // follows the last.
  EXPECT_EQ(runner_.waited, (std::vector<std::chrono::milliseconds>{
                                seconds(1), seconds(2), seconds(4), seconds(8), seconds(16)}));
  // What was stored stays for the next run.
  EXPECT_TRUE(fs::exists(piece_file(folder(out_ / "video.mp4"), 2)));
}

TEST_F(ScriptedPieces, AShortPieceIsRetriedAndCountedOnce) {
  script(2, [](std::size_t piece, std::size_t attempt) {
    auto answer = body_of(piece);
    // The connection closes after 900 of the 1000 bytes, so the piece ends early without an error
    // status.
    if (piece == 1 && attempt == 1) answer.delivery.cut_after = 900;
    return answer;
  });
  const Ended ended = runner_.run(job(1));
  EXPECT_EQ(ended, Ended{Ended::Done{2000}});
  EXPECT_TRUE(has_note(runner_.notes, "Connection 1: the piece came short; retrying"));
  // The 900 bytes of the failed try are taken off again; otherwise the count would be 2900 for a
  // download of 2000.
  EXPECT_EQ(runner_.shared->received.load(), 2000u);
}

TEST_F(ScriptedPieces, ConnectionsGiveWayWhenTheServerAsksForFewer) {
  script(8, [](std::size_t, std::size_t) { return HttpResponse::text(429, "slow down"); });
  const Ended ended = runner_.run(job(4));
  ASSERT_TRUE(std::holds_alternative<Ended::Failed>(ended.value)) << ended_text(ended);
  // Which piece fails last depends on which connection is left, so the number in front is not
  // compared.
  EXPECT_TRUE(std::get<Ended::Failed>(ended.value)
                  .message.ends_with(": the piece: the server answered 429"));
  std::size_t closed = 0;
  for (const auto& note : runner_.notes)
    closed +=
        note.ends_with("the piece: the server answered 429; closed, the others go on") ? 1 : 0;
  // Three of the four connections close and the last one keeps trying, so the failure comes from
  // that one and not from the first 429.
  EXPECT_EQ(closed, 3u);
  for (const auto wait : runner_.waited) {
    EXPECT_GE(wait, std::chrono::seconds(1));
    EXPECT_LE(wait, std::chrono::seconds(60));
  }
}

TEST_F(ScriptedPieces, DeadAddressesAskForNewAddressesOnce) {
  // Every address but the first has expired; both connections find out.
  script(4, [](std::size_t piece, std::size_t) {
    return piece >= 1 ? HttpResponse::text(403, "expired") : body_of(piece);
  });
  server_.on_prefix("/fresh/", [](const HttpRequest& request) {
    // "/fresh/" has seven characters, and the number after it picks the same body as the old
    // address did.
    return body_of(std::stoul(request.path().substr(7)));
  });
  auto work = job(2);
  // Atomic because the download calls relist while this thread is busy with the clock.
  std::atomic<int> relisted{0};
  work.relist = [this, &relisted]() -> std::variant<std::vector<Piece>, std::string> {
    ++relisted;
    return pieces("/fresh/");
  };
  const Ended ended = runner_.run(std::move(work));
  EXPECT_EQ(ended, Ended{Ended::Done{4000}});
  // Two connections can meet a 403 before the new list is there, and they have to share one
  // request for it.
  EXPECT_EQ(relisted.load(), 1);
  EXPECT_TRUE(has_note(runner_.notes, "Piece 2: the piece: the server answered 403"));
  EXPECT_TRUE(has_note(runner_.notes, "Asking yt-dlp for the pieces' new addresses"));
  std::string expected;
  for (std::size_t i = 0; i < 4; ++i)
    expected += std::string(1000, static_cast<char>('a' + i));
  // Piece 0 came from the old address and the rest from the new ones, still in the order of the
  // list.
  EXPECT_EQ(jvr_test::read_file(out_ / "video.mp4"), expected);
}

TEST_F(ScriptedPieces, ARelistOfAnotherLengthEndsTheDownload) {
  script(4, [](std::size_t piece, std::size_t) {
    return piece == 0 ? HttpResponse::text(404, "gone") : body_of(piece);
  });
  auto work = job(1);
  work.relist = [this]() -> std::variant<std::vector<Piece>, std::string> {
    // One piece short, so the new list cannot be the same stream piece for piece.
    auto shorter = pieces();
    shorter.pop_back();
    return shorter;
  };
  const Ended ended = runner_.run(std::move(work));
  // The end names the 404 that started the relisting. The mismatch itself is told in a note.
  EXPECT_EQ(ended, Ended{Ended::Failed{"the piece: the server answered 404"}});
  EXPECT_TRUE(has_note(runner_.notes, "The new list has 3 pieces instead of 4"));
}

TEST_F(ScriptedPieces, OnlyWebAddressesAreFetched) {
  const fs::path secret = out_ / "secret.txt";
  // The file really exists, so a fetch that got through would succeed and show in the checks
  // below.
  jvr_test::write_file(secret, "not for the web");
  script(2, [](std::size_t piece, std::size_t) { return body_of(piece); });
  server_.on("/to-file", HttpResponse::redirect(302, "file://" + secret.string()));
  struct Case {
    std::string address;
  };
  // The local file is named once directly and once through a redirect from a web address, which
  // passes a check of the first address alone.
  const Case cases[] = {{"file://" + secret.string()}, {server_.url("/to-file")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    auto work = job(1);
    work.pieces[1].address = address_of(c.address);
    // A stream name for each case keeps the second run from resuming what the first one stored.
    work.target.value = Target::Joined{out_ / "refused.mp4", c.address};
    const Ended ended = runner_.run(std::move(work));
    EXPECT_TRUE(std::holds_alternative<Ended::Failed>(ended.value)) << ended_text(ended);
    // The exact text is compared for the direct address. For the redirect any failure will do.
    if (c.address.starts_with("file:")) {
      EXPECT_NE(ended_text(ended).find(c.address + " is not an http or https address"),
                std::string::npos)
          << ended_text(ended);
    }
    EXPECT_FALSE(fs::exists(piece_file(folder(out_ / "refused.mp4"), 1)));
    EXPECT_FALSE(fs::exists(out_ / "refused.mp4"));
  }
  // A playlist that names a local file, as a segment or as a key, lists nothing at all, and
  // says which address it refused.
  const std::string local = "file://" + secret.string();
  for (const std::string& body :
       {"#EXTM3U\n" + local + "\n#EXT-X-ENDLIST\n",
        "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"" + local + "\"\na.ts\n#EXT-X-ENDLIST\n"}) {
    SCOPED_TRACE(body);
    // Replaces the answer for the same path each time round.
    server_.on("/local.m3u8", HttpResponse::text(200, body));
    streams::Stream stream{
        address_of(server_.url("/local.m3u8")), {}, streams::Kind{streams::Kind::Hls{}}};
    auto listed = runner_.runtime.block_on(streams::list_pieces(stream, {}));
    EXPECT_EQ(listed, (std::variant<std::vector<Piece>, streams::Helper, std::string>(
                          "the playlist names " + local +
                          ", which is not a web address (http or https) a piece may come from")));
  }
}

// However a list was made (a playlist, yt-dlp's fragments, a gallery), one past the bounds is
// refused before the pieces' folder is made.
TEST_F(ScriptedPieces, AListPastTheBoundsWritesNothing) {
  script(1, [](std::size_t piece, std::size_t) { return body_of(piece); });
  auto work = job(1);
  work.pieces.assign(kMostPieces + 1, work.pieces.front());
  const Ended ended = runner_.run(std::move(work));
  EXPECT_EQ(ended_text(ended),
            "failed: the stream is listed in more than 100000 pieces, the most one download takes");
  EXPECT_FALSE(fs::exists(folder(out_ / "video.mp4")));
  // The refusal comes before the first request, not after some pieces have been fetched.
  EXPECT_EQ(attempts(0), 0u);
}

TEST_F(ScriptedPieces, AKeyThatIsNotSixteenBytesIsAskedForAgain) {
  const fs::path plain = out_ / "plain";
  jvr_test::write_file(plain, std::string(1000, 'p'));
  // The hex digits spell the 16 characters "0123456789abcdef", which the key address below gives
  // at its second answer.
  ASSERT_TRUE(shell("openssl aes-128-cbc -K 30313233343536373839616263646566 -iv "
                    "00000000000000000000000000000000 -in '" +
                    plain.string() + "' -out '" + plain.string() + ".enc'")
                  .ok);
  script(2, [body = jvr_test::read_file(plain.string() + ".enc")](std::size_t, std::size_t) {
    return HttpResponse::text(200, body);
  });
  std::atomic<int> keys{0};
  server_.on("/key", [&keys](const HttpRequest&) {
    // The first answer is one byte short, the second is the full key.
    return HttpResponse::text(200, ++keys == 1 ? "0123456789abcde" : "0123456789abcdef");
  });
  auto work = job(1);
  for (auto& piece : work.pieces)
    piece.key = Key{address_of(server_.url("/key")), {}};
  const Ended ended = runner_.run(std::move(work));
  EXPECT_EQ(ended, Ended{Ended::Done{2000}});
  EXPECT_TRUE(has_note(runner_.notes, "Connection 1: the key is 15 bytes, not 16; retrying"));
  // One request for the short key and one for the good key, which then serves the second piece as
  // well.
  EXPECT_EQ(keys.load(), 2);
  EXPECT_EQ(jvr_test::read_file(out_ / "video.mp4"), std::string(2000, 'p'));
}

TEST_F(ScriptedPieces, AStopDuringABackOffEndsAtOnce) {
  script(3, [](std::size_t piece, std::size_t) {
    return piece == 1 ? HttpResponse::text(500, "broken") : body_of(piece);
  });
  std::stop_source stop;
  auto work = job(1);
  work.cancel = stop.get_token();
  // With `drive` false the Runner asks for the stop once the back-off after the 500 waits on the
  // clock, and does not move the clock after that. Only a stop that wakes the sleeper can end this
  // run.
  const Ended ended = runner_.run(
      std::move(work), [&stop] { stop.request_stop(); }, false);
  EXPECT_EQ(ended, Ended{Ended::Stopped{}});
  EXPECT_TRUE(fs::exists(piece_file(folder(out_ / "video.mp4"), 0)));
  // The stop came during the wait, so the piece was not tried a second time.
  EXPECT_EQ(attempts(1), 1u);
}

TEST_F(ScriptedPieces, PlaylistsAreReadOrRefusedAsAWhole) {
  using Listing = std::variant<std::vector<Piece>, streams::Helper, std::string>;
  server_.on("/media/list.m3u8",
             HttpResponse::text(200,
                                "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"k\"\n#EXTINF:1,\n"
                                "s0.ts\n#EXT-X-ENDLIST\n"));
  server_.on("/old/list.m3u8", HttpResponse::redirect(302, "/media/list.m3u8"));
  server_.on("/live.m3u8", HttpResponse::text(200, "#EXTM3U\n#EXTINF:1,\na.ts\n"));
  server_.on("/drm.m3u8", HttpResponse::text(200,
                                             "#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"skd://x\"\n"
                                             "a.ts\n#EXT-X-ENDLIST\n"));
  server_.on("/master.m3u8",
             HttpResponse::text(200, "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nlow.m3u8\n"));
  server_.on("/iv.m3u8", HttpResponse::text(200,
                                            "#EXT-X-KEY:METHOD=AES-128,URI=\"k\",IV=0x\n"
                                            "a.ts\n#EXT-X-ENDLIST\n"));
  jvr_test::HttpResponse huge;
  // One byte more than the limit is the smallest playlist that has to be refused.
  huge.body = jvr_test::Body::pattern(kPlaylistLimit + 1);
  server_.on("/huge.m3u8", huge);
  jvr_test::HttpResponse endless = huge;
  // Chunked framing states no length up front, so the limit has to be found by counting what
  // arrives.
  endless.delivery.framing = jvr_test::Framing::kChunked;
  server_.on("/endless.m3u8", endless);
  // Half a million lines naming one small segment: under the text's bound, past the pieces'.
  std::string same = "#EXTM3U\n";
  // Each round adds 30 bytes, 15,000,000 in all, which stays below the 16,777,216 of 16 MiB. The
  // refusal therefore has to come from the number of pieces.
  for (std::size_t i = 0; i < 500'000; ++i)
    same += "#EXTINF:2,\nsegment-of-8-kb.ts\n";
  server_.on("/same.m3u8", HttpResponse::text(200, same + "#EXT-X-ENDLIST\n"));
  const fs::path secret = out_ / "list.m3u8";
  jvr_test::write_file(secret, "#EXTM3U\na.ts\n#EXT-X-ENDLIST\n");
  server_.on("/to-file.m3u8", HttpResponse::redirect(302, "file://" + secret.string()));
  const std::vector<Piece> media{Piece{address_of(server_.url("/media/s0.ts?seg=1")),
                                       {},
                                       Key{address_of(server_.url("/media/k?key=2")), {}}}};
  struct Case {
    std::string path;
    streams::Kind kind;
    Listing expect;
  };
  // The first text is added as a query to the segments' addresses, the second to the key's, as the
  // expected list above shows.
  const streams::Kind hls{streams::Kind::Hls{"seg=1", "key=2"}};
  // A list without an end tag is live and goes to the helper, as a protected one does; these are
  // choices and not errors. A master playlist has no pieces of its own. The Dash kind already
  // carries its list, which comes back as it is, and a plain stream has none to give.
  const Case cases[] = {
      {"/media/list.m3u8", hls, media},
      // Relative addresses resolve against where the playlist was found.
      {"/old/list.m3u8", hls, media},
      {"/live.m3u8", hls, streams::Helper::Live},
      {"/drm.m3u8", hls, streams::Helper::Protected},
      {"/master.m3u8", hls, std::string("the playlist lists no pieces")},
      {"/iv.m3u8", hls, std::string("the playlist gives a key a malformed IV")},
      {"/none.m3u8", hls, std::string("the playlist: the server answered 404 Not Found")},
      {"/huge.m3u8", hls, std::string("the playlist: more than 16 MiB")},
      {"/endless.m3u8", hls, std::string("the playlist: more than 16 MiB")},
      {"/same.m3u8", hls,
       std::string("the stream is listed in more than 100000 pieces, the most one download "
                   "takes")},
      {"/media/list.m3u8", streams::Kind{streams::Kind::Plain{}},
       std::string("not a stream in pieces")},
      {"/media/list.m3u8", streams::Kind{streams::Kind::Dash{media}}, media},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    streams::Stream stream{address_of(server_.url(c.path)), {}, c.kind};
    EXPECT_EQ(runner_.runtime.block_on(streams::list_pieces(stream, {})), c.expect);
  }
  // Kept out of the table because only the start of its message is fixed.
  streams::Stream to_file{address_of(server_.url("/to-file.m3u8")), {}, hls};
  const auto refused = runner_.runtime.block_on(streams::list_pieces(to_file, {}));
  ASSERT_TRUE(std::holds_alternative<std::string>(refused));
  EXPECT_TRUE(std::get<std::string>(refused).starts_with("the playlist: "))
      << std::get<std::string>(refused);
}

TEST_F(ScriptedPieces, CredentialsGoOnlyToThePlaylistsOrigin) {
  // A second server on the same host differs in its port, and that is enough to make it another
  // origin.
  HttpServer elsewhere;
  elsewhere.on_prefix("/p/", [](const HttpRequest& request) {
    return body_of(std::stoul(request.path().substr(3)));
  });
  script(2, [](std::size_t piece, std::size_t) { return body_of(piece); });
  // Starts at the playlist's origin and ends at the other server, so the headers have to be judged
  // again after the redirect.
  server_.on("/hop", HttpResponse::redirect(302, elsewhere.url("/p/2")));
  auto work = job(1);
  work.pieces.push_back(Piece{address_of(elsewhere.url("/p/3")), {}, {}});
  work.pieces.push_back(Piece{address_of(server_.url("/hop")), {}, {}});
  // The origin of this address decides who gets the cookie and the authorization.
  work.home = address_of(server_.url("/list.m3u8"));
  work.headers = jvr_engine::http::Headers{
      {"Cookie", "session=1"}, {"Authorization", "Bearer x"}, {"Referer", "https://page.test/"}};
  const Ended ended = runner_.run(std::move(work));
  EXPECT_EQ(ended, Ended{Ended::Done{4000}});
  for (const auto& request : server_.requests())
    EXPECT_EQ(request.headers.get("Cookie"), "session=1") << request.target;
  // The piece that names the other server and the one redirected there.
  ASSERT_EQ(elsewhere.request_count(), 2u);
  for (const auto& request : elsewhere.requests()) {
    EXPECT_FALSE(request.headers.has("Cookie")) << request.target;
    EXPECT_FALSE(request.headers.has("Authorization")) << request.target;
    // The referer is no credential and still goes along.
    EXPECT_EQ(request.headers.get("Referer"), "https://page.test/");
  }
}

TEST_F(ScriptedPieces, ConnectionCountsAreBounded) {
  script(10, [](std::size_t piece, std::size_t) { return body_of(piece); });
  struct Case {
    std::uint32_t asked;
    std::size_t pieces;
    bool files;
    std::string note;
  };
  // Zero is raised to one connection, and there are no more connections than pieces: 500 asked for
  // ten pieces gives 10, and 8 for three gives 3. Separate files stop at 4 although 8 were asked
  // and ten are waiting.
  const Case cases[] = {
      {0, 10, false, "10 pieces, 1 at once, from 127.0.0.1"},
      {500, 10, false, "10 pieces, 10 at once, from 127.0.0.1"},
      {8, 10, true, "10 files, 4 at once, from 127.0.0.1"},
      {8, 3, false, "3 pieces, 3 at once, from 127.0.0.1"},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    const fs::path place = out_ / ("round" + std::to_string(++round));
    std::optional<std::vector<fs::path>> files;
    if (c.files) {
      files.emplace();
      // Each file in a folder of its own, none of which exists yet.
      for (std::size_t i = 0; i < c.pieces; ++i)
        files->push_back(place / ("album" + std::to_string(i % 3)) / ("f" + std::to_string(i)));
    }
    auto work = job(c.asked, files);
    // The script lists ten pieces, and the last case uses just the first three.
    work.pieces.resize(c.pieces);
    // A folder for each round, in place of the one path job() sets, so that no round finds the
    // store or the result of another.
    if (!c.files) work.target.value = Target::Joined{place / "video.mp4", "stream"};
    runner_.notes.clear();
    runner_.shared = std::make_shared<Shared>();
    const Ended ended = runner_.run(std::move(work));
    EXPECT_EQ(ended, Ended{Ended::Done{c.pieces * 1000}});
    EXPECT_TRUE(has_note(runner_.notes, c.note));
    if (files) {
      for (std::size_t i = 0; i < c.pieces; ++i)
        EXPECT_EQ(jvr_test::read_file((*files)[i]), std::string(1000, static_cast<char>('a' + i)));
    }
  }
}

TEST_F(ScriptedPieces, AGalleryFileThatStaysAwayIsLeftToTheHelper) {
  script(3, [](std::size_t piece, std::size_t) {
    return piece == 1 ? HttpResponse::text(404, "gone") : body_of(piece);
  });
  const std::vector<fs::path> files{out_ / "a" / "1.jpg", out_ / "b" / "2.jpg",
                                    out_ / "c" / "3.jpg"};
  const Ended ended = runner_.run(job(2, files));
  // A missing file does not fail a gallery, unlike a missing piece of a joined stream; the two
  // others are counted.
  EXPECT_EQ(ended, Ended{Ended::Done{2000}});
  EXPECT_TRUE(
      has_note(runner_.notes, "File 2: the file: the server answered 404; left for gallery-dl"));
  EXPECT_TRUE(fs::exists(files[0]));
  EXPECT_FALSE(fs::exists(files[1]));
  EXPECT_TRUE(fs::exists(files[2]));
}

// Twenty pieces; the first run of `stream` is stopped once ten are stored.
class StoppedAfterTen : public ScriptedPieces {
 protected:
  void SetUp() override {
    script(20, [this](std::size_t piece, std::size_t) {
      auto answer = body_of(piece);
      // The eleventh piece sends none of its body while hold_ is set. With a single connection
      // taking pieces in order, exactly 0 to 9 are stored when the stop comes.
      if (piece == 10 && hold_.load()) answer.delivery.stall_after = 0;
      return answer;
    });
  }

  // The name of the stream decides whether a later run may use what is stored for the same
  // destination.
  Job job_of(std::string stream) {
    auto work = job(1);
    work.target.value = Target::Joined{out_ / "video.mp4", std::move(stream)};
    return work;
  }

  void stop_after_ten(std::string stream) {
    std::stop_source stop;
    auto first = job_of(std::move(stream));
    first.cancel = stop.get_token();
    // A thread of its own, because run() keeps this one busy until the download has ended.
    std::thread stopper([&] {
      // Once ten pieces are stored and the eleventh is on its way, the user stops.
      while (runner_.shared->finished.load() < 10 || asked(server_, "/p/10") == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      stop.request_stop();
    });
    const Ended stopped = runner_.run(std::move(first));
    stopper.join();
    EXPECT_EQ(stopped, Ended{Ended::Stopped{}});
    const fs::path store = folder(out_ / "video.mp4");
    EXPECT_TRUE(fs::exists(piece_file(store, 9)));
    // The piece that was under way does not count as stored.
    EXPECT_FALSE(fs::exists(piece_file(store, 10)));
    // Has to be cleared before the next run, or piece 10 would stall again.
    hold_ = false;
    // Marks where the requests of the next run begin, for asked_since().
    before_ = server_.request_count();
    runner_.notes.clear();
    runner_.shared = std::make_shared<Shared>();
  }

  // The pieces asked for since the stop.
  std::vector<std::string> asked_since() const {
    const auto requests = server_.requests();
    std::vector<std::string> out;
    for (std::size_t i = before_; i < requests.size(); ++i)
      out.push_back(requests[i].path());
    return out;
  }

  // The end is left out: 10 and 20 give /p/10 to /p/19.
  static std::vector<std::string> paths(int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i < to; ++i)
      out.push_back("/p/" + std::to_string(i));
    return out;
  }

  static std::string whole() {
    std::string out;
    for (std::size_t i = 0; i < 20; ++i)
      out += std::string(1000, static_cast<char>('a' + i));
    return out;
  }

  // Read on the server's threads while the test clears it.
  std::atomic<bool> hold_{true};
  std::size_t before_ = 0;
};

TEST_F(StoppedAfterTen, TheNextRunGoesOnFromTheStoredPieces) {
  stop_after_ten("the stream");
  const Ended resumed = runner_.run(job_of("the stream"));
  EXPECT_EQ(resumed, Ended{Ended::Done{20000}});
  EXPECT_TRUE(has_note(runner_.notes, "Resuming: 10 of 20 pieces on disk"));
  // The ten stored pieces are not asked for again. The interrupted one is, from its start, and the
  // single connection makes the order exact.
  EXPECT_EQ(asked_since(), paths(10, 20));
  EXPECT_EQ(jvr_test::read_file(out_ / "video.mp4"), whole());
}

TEST_F(StoppedAfterTen, AnotherListStartsTheStoreAfresh) {
  stop_after_ten("the first list");
  // Same destination but another stream name, so the ten pieces on disk belong to something else
  // and must not be mixed in.
  const Ended ended = runner_.run(job_of("another list"));
  EXPECT_EQ(ended, Ended{Ended::Done{20000}});
  EXPECT_FALSE(has_note(runner_.notes, "Resuming: 10 of 20 pieces on disk"));
  EXPECT_EQ(asked_since(), paths(0, 20));
  EXPECT_EQ(jvr_test::read_file(out_ / "video.mp4"), whole());
}

TEST_F(StoppedAfterTen, APieceFileTheStoreNeverRecordedIsFetchedAgain) {
  stop_after_ten("the stream");
  const fs::path store = folder(out_ / "video.mp4");
  // Cut short after the run, as a crash of the disk's cache may leave it.
  jvr_test::write_file(piece_file(store, 4), "torn");
  const Ended resumed = runner_.run(job_of("the stream"));
  EXPECT_EQ(resumed, Ended{Ended::Done{20000}});
  // Piece 4 now has 4 bytes instead of 1000, no longer matches what was stored, and drops out of
  // the count of ten.
  EXPECT_TRUE(has_note(runner_.notes, "Resuming: 9 of 20 pieces on disk"));
  auto expected = paths(10, 20);
  // The gap is filled first, since pieces are taken in the order of the list.
  expected.insert(expected.begin(), "/p/4");
  EXPECT_EQ(asked_since(), expected);
  EXPECT_EQ(jvr_test::read_file(out_ / "video.mp4"), whole());
}

}  // namespace
}  // namespace jvr_tools::pieces
