#include "download/transfer/single_stream.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>

#include "download/cancellable.hpp"
#include "download/request/body_reads.hpp"
#include "jvr_engine/http/client.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_test/http_server.hpp"
#include "jvr_test/temp_dir.hpp"

namespace jvr_engine::download {
namespace {

using namespace std::chrono_literals;
using Written = std::expected<std::uint64_t, Error>;
using jvr_test::Framing;
using jvr_test::HttpResponse;

// Asks for the address and streams its body into the part file, after a look at its first
// bytes when asked to.
asio::awaitable<Written> fetch_into(http::Client& client, std::string address, PartFile part,
                                    std::shared_ptr<Shared> shared, std::stop_token cancel,
                                    std::shared_ptr<limiter::Limiter> global,
                                    std::size_t look = 0) {
  http::Request request;
  request.url = *url::Url::parse(address);
  auto sent = co_await client.send(std::move(request));
  if (!sent) co_return Written(std::unexpected(Error::from(std::move(sent.error()))));
  Body body(std::move(*sent));
  if (look > 0) {
    const std::optional<std::uint64_t> stated = body.len();
    auto looking = until_stopped(cancel, peek(std::move(body), look));
    auto peeked = co_await std::move(looking);
    if (!peeked) co_return Written(std::unexpected(std::move(peeked.error())));
    body = std::move(peeked->body);
    EXPECT_EQ(body.len(), stated);  // the look counts as part of the body
  }
  auto streaming =
      single_stream(std::move(body), std::move(part), std::move(shared), std::move(global));
  auto stoppable = until_stopped(cancel, std::move(streaming));
  co_return co_await std::move(stoppable);
}

asio::awaitable<Written> stream_body(Body body, PartFile part, std::shared_ptr<Shared> shared) {
  co_return co_await single_stream(std::move(body), std::move(part), std::move(shared), nullptr);
}

class SingleStream : public ::testing::Test {
 protected:
  rt::Runtime runtime_{2};
  jvr_test::HttpServer server_;
  jvr_test::TempDir dir_;
  std::filesystem::path part_path_ = dir_ / "file.bin.jvr.part";
  std::shared_ptr<http::Client> client_ = make_client();
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>(*url::Url::parse(server_.url("/")));

  std::shared_ptr<http::Client> make_client() {
    http::ClientConfig config;
    config.user_agent = "jvr-test";
    config.connect_timeout = 5s;
    config.read_timeout = 5s;
    return std::make_shared<http::Client>(runtime_.executor(), config);
  }

  PartFile open_part(int flags = O_RDWR | O_CREAT | O_TRUNC) {
    int fd = ::open(part_path_.c_str(), flags | O_CLOEXEC, 0644);
    EXPECT_GE(fd, 0);
    return std::make_shared<disk::File>(jvr_platform::UniqueFd(fd));
  }

  Written run(const std::string& target, std::stop_token cancel = {},
              std::shared_ptr<limiter::Limiter> global = nullptr, std::size_t look = 0) {
    return runtime_.block_on(fetch_into(*client_, server_.url(target), open_part(), shared_, cancel,
                                        std::move(global), look));
  }

  std::string on_disk() { return jvr_test::read_file(part_path_); }

  ConnView row0() {
    Snapshot now = shared_->snapshot();
    EXPECT_EQ(now.conns.size(), 1u);
    return now.conns.empty() ? ConnView{} : now.conns.front();
  }
};

TEST_F(SingleStream, WritesEveryFramingByteForByte) {
  const std::uint64_t size = 3 * 1024 * 1024 + 17;
  struct Case {
    const char* name;
    Framing framing;
    std::size_t look;
  };
  const Case cases[] = {
      {"with a length", Framing::kContentLength, 0},
      {"chunked", Framing::kChunked, 0},
      {"ended by closing", Framing::kClose, 0},
      {"with a length, first bytes looked at", Framing::kContentLength, 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shared_ = std::make_shared<Shared>(*url::Url::parse(server_.url("/")));
    HttpResponse answer;
    answer.body = jvr_test::Body::pattern(size);
    answer.delivery.framing = c.framing;
    server_.on("/f", answer);
    auto written = run("/f", {}, nullptr, c.look);
    ASSERT_TRUE(written) << written.error().text();
    EXPECT_EQ(*written, size);
    EXPECT_TRUE(on_disk() == jvr_test::pattern_bytes(0, size));
    EXPECT_EQ(shared_->snapshot().downloaded, size);
    ConnView row = row0();
    EXPECT_TRUE(row.status.is<ConnStatus::Done>());
    EXPECT_EQ(row.received, size);
    EXPECT_EQ(row.id, 0u);
  }
}

TEST_F(SingleStream, AnEmptyBodyOfLengthZeroSucceeds) {
  server_.on("/empty", HttpResponse::text(200, ""));
  auto written = run("/empty");
  ASSERT_TRUE(written) << written.error().text();
  EXPECT_EQ(*written, 0u);
  EXPECT_EQ(std::filesystem::file_size(part_path_), 0u);
  EXPECT_TRUE(row0().status.is<ConnStatus::Done>());
}

TEST_F(SingleStream, ABodyThatBreaksOffFailsAndKeepsItsBytes) {
  const std::uint64_t size = 200'000;
  struct Case {
    const char* name;
    Framing framing;
    std::optional<std::uint64_t> cut_after;
    bool last_chunk;
    std::uint64_t kept;
  };
  const Case cases[] = {
      {"short of its length", Framing::kContentLength, 1000, true, 1000},
      {"chunked, closed inside a chunk", Framing::kChunked, 70'000, true, 70'000},
      {"chunked, without its last chunk", Framing::kChunked, std::nullopt, false, size},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shared_ = std::make_shared<Shared>(*url::Url::parse(server_.url("/")));
    HttpResponse answer;
    answer.body = jvr_test::Body::pattern(size);
    answer.delivery.framing = c.framing;
    answer.delivery.cut_after = c.cut_after;
    answer.delivery.last_chunk = c.last_chunk;
    server_.on("/f", answer);
    auto written = run("/f");
    ASSERT_FALSE(written) << "ended cleanly";
    const auto* http = written.error().get_if<Error::Http>();
    ASSERT_NE(http, nullptr) << written.error().text();
    EXPECT_EQ(http->error->kind, http::ErrorKind::Body);
    EXPECT_TRUE(on_disk() == jvr_test::pattern_bytes(0, c.kept));
    EXPECT_TRUE(row0().status.is<ConnStatus::Receiving>());
  }
}

TEST_F(SingleStream, ABodyShortOfItsStatedLengthIsShort) {
  // 999 bytes looked at in front of an answer that states one more byte and has none.
  const std::string look = jvr_test::pattern_bytes(0, 999);
  auto rest = std::make_unique<Body>(Body::BrowserAnswer{1});
  Body body(Bytes(std::vector<std::uint8_t>(look.begin(), look.end())), std::move(rest));
  ASSERT_EQ(body.len(), 1000u);
  auto written = runtime_.block_on(stream_body(std::move(body), open_part(), shared_));
  ASSERT_FALSE(written);
  EXPECT_TRUE(written.error().is<Error::ShortBody>()) << written.error().text();
  EXPECT_EQ(on_disk(), look);
}

TEST_F(SingleStream, AFailedWriteIsTheDisksError) {
  jvr_test::write_file(part_path_, "");
  PartFile read_only = open_part(O_RDONLY);
  auto written = runtime_.block_on(stream_body(
      Body(Bytes(std::vector<std::uint8_t>(10, 'x')), nullptr), std::move(read_only), shared_));
  ASSERT_FALSE(written);
  const auto* io = written.error().get_if<Error::Io>();
  ASSERT_NE(io, nullptr) << written.error().text();
  EXPECT_EQ(io->error->code, std::errc::bad_file_descriptor);
}

TEST_F(SingleStream, CancellingAThrottledBodyStopsAtTheNextPiece) {
  const std::uint64_t size = 4 * 1024 * 1024;
  HttpResponse answer;
  answer.body = jvr_test::Body::pattern(size);
  answer.delivery.bytes_per_second = 200'000;
  server_.on("/slow", answer);
  std::stop_source stop;
  std::atomic<std::uint64_t> at_stop{0};
  std::jthread canceller([&] {
    for (int i = 0; i < 2000 && shared_->snapshot().downloaded == 0; ++i)
      std::this_thread::sleep_for(5ms);
    at_stop = shared_->snapshot().downloaded;
    stop.request_stop();
  });
  auto written = run("/slow", stop.get_token());
  canceller.join();
  ASSERT_FALSE(written);
  EXPECT_TRUE(written.error().is<Error::Cancelled>()) << written.error().text();
  ASSERT_TRUE(std::filesystem::exists(part_path_));
  const std::string kept = on_disk();
  EXPECT_GE(kept.size(), at_stop.load());
  // At most the piece whose write was under way when the stop came.
  EXPECT_LE(kept.size(), at_stop.load() + 256 * 1024);
  EXPECT_TRUE(kept == jvr_test::pattern_bytes(0, kept.size()));
}

TEST_F(SingleStream, CancellingAStalledReadStopsTheWait) {
  HttpResponse answer;
  answer.body = jvr_test::Body::pattern(4 * 1024 * 1024);
  answer.delivery.stall_after = 64 * 1024;
  server_.on("/stall", answer);
  // Only the stop can end this read before the test gives up on it.
  http::ClientConfig config;
  config.user_agent = "jvr-test";
  config.read_timeout = 120s;
  client_ = std::make_shared<http::Client>(runtime_.executor(), config);
  std::stop_source stop;
  std::jthread canceller([&] {
    for (int i = 0; i < 12000 && shared_->snapshot().downloaded < 64 * 1024; ++i)
      std::this_thread::sleep_for(5ms);
    stop.request_stop();
  });
  auto written = run("/stall", stop.get_token());
  canceller.join();
  ASSERT_FALSE(written);
  EXPECT_TRUE(written.error().is<Error::Cancelled>()) << written.error().text();
  EXPECT_TRUE(on_disk() == jvr_test::pattern_bytes(0, 64 * 1024));
}

TEST_F(SingleStream, EachPiecePassesBothLimiters) {
  const std::uint64_t size = 1024 * 1024;
  HttpResponse answer;
  answer.body = jvr_test::Body::pattern(size);
  server_.on("/f", answer);
  auto global = std::make_shared<limiter::Limiter>();
  global->set(16 * 1024 * 1024);
  shared_->limiter.set(16 * 1024 * 1024);
  auto written = run("/f", {}, global);
  ASSERT_TRUE(written) << written.error().text();
  EXPECT_EQ(*written, size);
  EXPECT_TRUE(on_disk() == jvr_test::pattern_bytes(0, size));
  EXPECT_EQ(shared_->limiter.taken(), size);
  EXPECT_EQ(global->taken(), size);
}

TEST_F(SingleStream, CancellingWhileALimiterHoldsThePieceStopsTheWait) {
  HttpResponse answer;
  answer.body = jvr_test::Body::pattern(1024 * 1024);
  server_.on("/f", answer);
  auto global = std::make_shared<limiter::Limiter>();
  global->set(1000);  // the first piece alone would wait for minutes
  std::stop_source stop;
  std::jthread canceller([&] {
    server_.wait_for_requests(1, 60s);
    for (int i = 0; i < 2000 && global->taken() == 0; ++i)
      std::this_thread::sleep_for(5ms);
    stop.request_stop();
  });
  auto written = run("/f", stop.get_token(), global);
  canceller.join();
  ASSERT_FALSE(written);
  EXPECT_TRUE(written.error().is<Error::Cancelled>()) << written.error().text();
  EXPECT_GT(global->taken(), 0u);
  EXPECT_EQ(on_disk(), "");
}

}  // namespace
}  // namespace jvr_engine::download
