/*
 * Starts a real server on the loopback interface and checks what clients read back and what
 * reaches the program behind it. The fixture serves on a temporary endpoint file, takes the token
 * from that file and hands the server a sender to a controller thread. A request line travels from
 * a test socket through the server and the channel to that thread, and its reply comes back the
 * same way. A wake counter tells tests when lines have been handed on. The client functions also
 * run against a listener with a canned answer and against endpoint files that lead nowhere.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <regex>
#include <thread>

#include "jvr_ipc/client.hpp"
#include "jvr_ipc/endpoint.hpp"
#include "jvr_ipc/server.hpp"
#include "jvr_platform/data_dir.hpp"
#include "jvr_platform/unique_fd.hpp"
#include "jvr_test/ports.hpp"
#include "jvr_test/temp_dir.hpp"

namespace {

using namespace std::chrono_literals;
using jvr_ipc::Command;
using jvr_ipc::Incoming;
using jvr_ipc::SendError;
using jvr_platform::UniqueFd;

// Stands in for the GUI program's controller: answers questions, records what it got.
class Controller {
 public:
  // The receiving end moves into the thread's lambda, so it is dropped when the loop ends. The
  // sender sits in an optional because make_channel yields it only inside the constructor body.
  Controller() {
    auto [tx, rx] = jvr_ipc::make_channel<Incoming>();
    sender_.emplace(std::move(tx));
    thread_ = std::jthread([this, rx = std::move(rx)](std::stop_token stop) mutable {
      while (!stop.stop_requested()) {
        if (stop_receiving_) return;  // dropping rx: the server then answers "gone"
        // The 20 ms limit bounds how long an idle loop can miss a stop signal, whether from the
        // jthread's destructor or from stop_receiving_.
        auto in = rx.recv_for(20ms);
        if (!in) continue;
        {
          // The lock covers the push alone. Held through the sleeps below, it would block seen()
          // for 2.5 seconds.
          std::lock_guard lock(mutex_);
          seen_.push_back(in->command);
        }
        if (!in->reply) continue;
        // An add hears "ok", or the refusal; a busy controller still takes it.
        if (in->command.waits_for_refusal()) {
          if (in->command.url == "https://slow.test/f.zip") std::this_thread::sleep_for(2500ms);
          in->reply->send(in->command.url == "https://refused.test/f.zip"
                              ? R"({"error":"no such thing","code":"refused"})"
                              : "ok");
          continue;
        }
        // This outlasts the server's wait for an answer, so the client hears "timeout" and the
        // text sent afterwards comes too late.
        if (in->command.query == "slow") std::this_thread::sleep_for(2500ms);
        // More than the system's buffers of both ends hold.
        if (in->command.query == "huge") {
          in->reply->send(std::string(std::size_t{16} << 20, 'x'));
          continue;
        }
        in->reply->send(R"({"downloads":[],"speed":0,"queues":[],"categories":[],"free":null})");
      }
    });
  }

  jvr_ipc::Sender<Incoming> sender() const { return *sender_; }
  // Returns once the thread has ended and its receiver is gone. Call it at most once: a second
  // join on the same thread throws.
  void stop_receiving() {
    stop_receiving_ = true;
    thread_.join();
  }
  std::vector<Command> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  // "ok" is answered once a command is queued, before the controller has taken it.
  std::vector<Command> seen_at_least(std::size_t n) {
    // Gives up after 200 waits of 10 ms, about 2 seconds, and returns whatever has arrived. The
    // list can be shorter than n, so callers check its size.
    for (int i = 0; i < 200 && seen().size() < n; ++i)
      std::this_thread::sleep_for(10ms);
    return seen();
  }

 private:
  std::optional<jvr_ipc::Sender<Incoming>> sender_;
  std::atomic<bool> stop_receiving_{false};
  std::mutex mutex_;
  std::vector<Command> seen_;
  // Declared last so that it is destroyed first: the jthread joins while the members its loop uses
  // still exist.
  std::jthread thread_;
};

// A failed connect is recorded but the descriptor is still returned, since the fatal ASSERT macros
// need a function that returns void.
UniqueFd connect_to(std::uint16_t port) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  EXPECT_EQ(::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // A receive that gets nothing for 6 seconds fails, so a silent server cannot hang the test. The
  // limit has to stay above the controller's 2.5 second sleeps, or slow answers could be cut off.
  timeval tv{6, 0};
  ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return fd;
}

// Loops because send may take only part of the bytes. MSG_NOSIGNAL turns a write to a closed
// connection into an error instead of a SIGPIPE that would end the test program.
void put(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Everything the server writes until it closes.
std::string read_to_end(int fd) {
  std::string out;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    // Zero means the server closed, a negative count an error or the 6 second limit. An empty
    // result alone does not tell these apart.
    if (n <= 0) return out;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

std::string raw_exchange(std::uint16_t port, std::string_view bytes, bool half_close = false) {
  UniqueFd fd = connect_to(port);
  put(fd.get(), bytes);
  // Ends the sending direction only, so the server sees the end of input while its answer can
  // still be read.
  if (half_close) ::shutdown(fd.get(), SHUT_WR);
  return read_to_end(fd.get());
}

class Channel : public ::testing::Test {
 protected:
  void SetUp() override {
    auto served = jvr_ipc::serve_at(endpoint_file(), controller_.sender(), [this] { ++wakes_; });
    ASSERT_TRUE(served) << served.error().message;
    server_ = std::move(*served);
    auto endpoint = jvr_ipc::read_endpoint(jvr_test::read_file(endpoint_file()));
    ASSERT_TRUE(endpoint);
    token_ = endpoint->token;
  }

  std::filesystem::path endpoint_file() const { return dir_ / "data/ipc.json"; }
  std::uint16_t port() const { return server_->port(); }
  std::string line(const Command& c, std::string_view token) const {
    // The envelope is dereferenced unchecked, so token and command must be valid UTF-8;
    // write_envelope fails on other text.
    return *jvr_ipc::write_envelope({std::string(token), c}) + "\n";
  }
  std::string line(const Command& c) const { return line(c, token_); }

  jvr_test::TempDir dir_;
  Controller controller_;
  std::atomic<int> wakes_{0};
  // Declared after controller_ and wakes_ so that it is destroyed before them: its wake callback
  // increments wakes_ through this fixture.
  std::unique_ptr<jvr_ipc::Server> server_;
  std::string token_;
};

TEST_F(Channel, EndpointFileIsCompactAndPrivate) {
  std::string text = jvr_test::read_file(endpoint_file());
  EXPECT_TRUE(
      std::regex_match(text, std::regex(R"(\{"port":\d+,"token":"[0-9a-f]{64}","pid":\d+\})")))
      << text;
  auto endpoint = jvr_ipc::read_endpoint(text);
  EXPECT_EQ(endpoint->port, port());
  EXPECT_EQ(endpoint->pid, static_cast<std::uint32_t>(::getpid()));
  struct stat st {};
  ASSERT_EQ(::stat(endpoint_file().c_str(), &st), 0);
  // The mask drops the file type bits and keeps the nine permission bits.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(endpoint_file().parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // A second server on the same path replaces the file's contents. The first one is still
  // listening, so the ports must differ.
  Controller other;
  auto again = jvr_ipc::serve_at(endpoint_file(), other.sender(), [] {});
  ASSERT_TRUE(again);
  auto fresh = jvr_ipc::read_endpoint(jvr_test::read_file(endpoint_file()));
  EXPECT_NE(fresh->token, token_);
  EXPECT_NE(fresh->port, port());
}

TEST_F(Channel, AnswersByKindOfRequest) {
  Command add;
  add.url = "https://x.test/f.zip";
  Command list;
  list.query = "list";
  Command unpaired;
  unpaired.pair = false;
  Command wrong_shape;
  Command refused;
  refused.url = "https://refused.test/f.zip";
  Command slow;
  slow.url = "https://slow.test/f.zip";
  struct Case {
    const char* name;
    std::string bytes;
    std::string answer;
  } cases[] = {
      {"add", line(add), "ok\n"},
      {"add refused", line(refused), "{\"error\":\"no such thing\",\"code\":\"refused\"}\n"},
      {"add taken by a busy controller", line(slow), "ok\n"},
      {"question", line(list),
       "{\"downloads\":[],\"speed\":0,\"queues\":[],\"categories\":[],\"free\":null}\n"},
      {"pair false does not wait", line(unpaired), "ok\n"},
      {"wrong token", line(add, std::string(64, '0')), "denied\n"},
      {"token of another length", line(add, token_ + "0"), "denied\n"},
      {"no token", "{\"url\":\"x\"}\n", "denied\n"},
      {"not JSON", "hello\n", "denied\n"},
      {"bytes after the line end are ignored", line(add) + "garbage", "ok\n"},
      {"CRLF line end", line(add).insert(line(add).size() - 1, "\r"), "ok\n"},
      {"HTTP request line", "GET / HTTP/1.1\r\nHost: x\r\n\r\n", ""},
      {"JSON ending like an HTTP line", "{\"token\":\"" + token_ + "\",\"url\":\"a HTTP/1.0\"}\n",
       ""},
      {"not UTF-8", "{\"token\":\"\xff\"}\n", ""},
  };
  // Each exchange runs until the server closes, so the rows are handed on in table order. A line
  // that looks like HTTP is closed on without a word even when it carries the right token. In the
  // CRLF row, size() - 1 is the index of the newline, so the carriage return lands just before it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(raw_exchange(port(), c.bytes), c.answer);
  }
  // Seven of the fourteen rows are handed on; the four denied and the three closed without an
  // answer must leave no trace here.
  auto seen = controller_.seen_at_least(7);
  // add, refused and slow adds, list, pair false, garbage-tailed add, CRLF add
  ASSERT_EQ(seen.size(), 7u);
  EXPECT_EQ(seen[0], add);
  EXPECT_GE(wakes_.load(), 7);
}

TEST_F(Channel, LineWithoutEndIsAnsweredAtHalfClose) {
  // Without its newline the line is complete only when the client shuts down its sending side. No
  // bytes at all count as a line without a token, which is denied.
  std::string bytes = line(Command{});
  bytes.pop_back();
  EXPECT_EQ(raw_exchange(port(), bytes, /*half_close=*/true), "ok\n");
  EXPECT_EQ(raw_exchange(port(), "", /*half_close=*/true), "denied\n");
}

TEST_F(Channel, LongestLineIsReadAndOneMoreByteIsTooLarge) {
  // The length leaves out the newline. With a 64 character token the head has 83 characters and
  // the tail 2, so a length of 1000 gets 915 of filler. Below 85 the unsigned subtraction would
  // wrap.
  auto line_of_length = [this](std::size_t length) {
    std::string head = "{\"token\":\"" + token_ + "\",\"url\":\"";
    std::string tail = "\"}";
    return head + std::string(length - head.size() - tail.size(), 'a') + tail + "\n";
  };
  EXPECT_EQ(raw_exchange(port(), line_of_length(jvr_ipc::limits::kMaxLine)), "ok\n");
  EXPECT_EQ(raw_exchange(port(), line_of_length(jvr_ipc::limits::kMaxLine + 1)), "too-large\n");
  // A sender that goes on and on still gets its answer, not a reset.
  EXPECT_EQ(raw_exchange(port(), std::string(4 * jvr_ipc::limits::kMaxLine, 'x')), "too-large\n");
  EXPECT_EQ(controller_.seen_at_least(1).size(), 1u);
}

TEST_F(Channel, UnansweredQuestionTimesOut) {
  Command slow;
  slow.query = "slow";
  // The exchange itself worked, so "timeout" arrives as a value and not as an error.
  auto answer = jvr_ipc::exchange_at(endpoint_file(), slow);
  ASSERT_TRUE(answer) << answer.error().message();
  EXPECT_EQ(*answer, "timeout");
}

TEST_F(Channel, StoppedControllerGivesGone) {
  // The receiver must be gone before the first request, or the command could still be queued and
  // answered.
  controller_.stop_receiving();
  Command add;
  add.url = "u";
  Command list;
  list.query = "list";
  EXPECT_EQ(raw_exchange(port(), line(add)), "gone\n");
  EXPECT_EQ(raw_exchange(port(), line(list)), "gone\n");
  auto sent = jvr_ipc::send_at(endpoint_file(), add);
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error().message(), "refused: gone");
}

// Eight slow clients that have not finished their lines: a ninth's command is still answered,
// in the place of the oldest of them.
TEST_F(Channel, ANinthConnectionTakesThePlaceOfTheOldestStillSendingItsLine) {
  std::vector<UniqueFd> held;
  for (int i = 0; i < 8; ++i) {
    // Connecting in turn makes held.front() the oldest. The single brace starts a line that stays
    // open, so each connection keeps its place.
    held.push_back(connect_to(port()));
    put(held.back().get(), "{");
  }
  Command list;
  list.query = "list";
  EXPECT_TRUE(raw_exchange(port(), line(list)).starts_with("{\"downloads\":[]"));
  EXPECT_EQ(read_to_end(held.front().get()), "");
  for (std::size_t i = 1; i < held.size(); ++i) {
    // The brace is already sent, so substr(1) completes the same line. The other seven connections
    // were left alone.
    put(held[i].get(), line(Command{}).substr(1));
    EXPECT_EQ(read_to_end(held[i].get()), "ok\n");
  }
}

TEST_F(Channel, NinthConnectionIsClosedWhenAllEightArePastTheirLines) {
  Command slow;
  slow.query = "slow";
  std::vector<UniqueFd> held;
  for (int i = 0; i < 8; ++i) {
    held.push_back(connect_to(port()));
    put(held.back().get(), line(slow));
  }
  // Each wake follows a line read and handed on.
  for (int i = 0; i < 1000 && wakes_ < 8; ++i)
    std::this_thread::sleep_for(10ms);
  // The ninth must not connect earlier: a connection still sending its line would be given up for
  // it, and the test would check the wrong case.
  ASSERT_EQ(wakes_, 8);
  UniqueFd ninth = connect_to(port());
  put(ninth.get(), line(Command{}));
  // The controller would need 20 seconds for eight sleeps in a row, but each client's own wait
  // ends first, so all eight still hear "timeout" below.
  EXPECT_EQ(read_to_end(ninth.get()), "");
  for (auto& fd : held)
    EXPECT_EQ(read_to_end(fd.get()), "timeout\n");
}

// Eight clients that asked and never read their long answers: a ninth's command is answered
// once the answers' time is up.
TEST_F(Channel, ClientsThatNeverReadTheirAnswersGiveTheirPlacesBack) {
  // Each answer is 16 << 20, or 16,777,216 bytes, and these clients read none of it, so the server
  // cannot finish writing.
  Command huge;
  huge.query = "huge";
  std::vector<UniqueFd> held;
  for (int i = 0; i < 8; ++i) {
    // connect_to does not fit here: the receive buffer has to be set before connect for the small
    // window to take effect from the start.
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // A small window: the answer stays with the server.
    const int window = 4096;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port());
    ASSERT_EQ(::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    put(fd.get(), line(huge));
    held.push_back(std::move(fd));
  }
  for (int i = 0; i < 1000 && wakes_ < 8; ++i)
    std::this_thread::sleep_for(10ms);
  ASSERT_EQ(wakes_, 8);
  Command list;
  list.query = "list";
  bool answered = false;
  // Early tries find all eight places taken and come back without the list, so the loop asks again
  // every half second. The steady clock keeps the deadline free of changes to the system time.
  const auto until = std::chrono::steady_clock::now() + 3 * jvr_ipc::limits::kAnswerTime;
  while (!answered && std::chrono::steady_clock::now() < until) {
    answered = raw_exchange(port(), line(list)).starts_with("{\"downloads\":[]");
    if (!answered) std::this_thread::sleep_for(500ms);
  }
  EXPECT_TRUE(answered);
}

TEST_F(Channel, ClientSendsAndRequests) {
  Command add;
  add.url = "https://x.test/f";
  add.cookie_jar = {jvr_ipc::BrowserCookie{"a", "b"}};
  EXPECT_TRUE(jvr_ipc::send_at(endpoint_file(), add));
  auto seen = controller_.seen_at_least(1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], add);
  Command list;
  list.query = "list";
  auto answer = jvr_ipc::exchange_at(endpoint_file(), list);
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->starts_with("{\"downloads\":[]"));
}

// A listener that answers every connection with fixed bytes, after reading its line.
class FixedAnswerServer {
 public:
  FixedAnswerServer(std::string answer, const std::filesystem::path& endpoint_file)
      : answer_(std::move(answer)) {
    fd_ = UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // The port stays zero, so the system picks a free one and getsockname reads it back.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_.get(), 4);
    ::getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&addr), &len);
    // Written after listen, so a client that finds the file can connect at once.
    jvr_test::write_file(endpoint_file, jvr_ipc::write_endpoint({ntohs(addr.sin_port), "t", 1}));
    thread_ = std::jthread([this] {
      UniqueFd c(::accept(fd_.get(), nullptr, nullptr));
      char buffer[65536];
      std::string got;
      // The request is read through its newline first, because closing with unread input can reset
      // the connection and lose the answer.
      while (got.find('\n') == std::string::npos) {
        ssize_t n = ::recv(c.get(), buffer, sizeof buffer, 0);
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
      }
      put(c.get(), answer_);
    });
  }

 private:
  std::string answer_;
  UniqueFd fd_;
  std::jthread thread_;
};

TEST(ChannelClient, AnswerTextRules) {
  // The exchanged text is the first line without its trailing white space: " ok " with a CRLF
  // gives " ok", the leading space kept. send_at still takes that as success, while an empty text
  // is a refusal for it.
  struct Case {
    const char* name;
    const char* answer;
    const char* exchanged;
    std::optional<std::string> send_error;
  } cases[] = {
      {"ok with spaces", " ok \r\n", " ok", std::nullopt},
      {"empty line", "\n", "", "refused: no answer"},
      {"closed without a word", "", "", "refused: no answer"},
      {"denied", "denied\n", "denied", "refused: denied"},
      {"only the first line counts", "ok\nmore\n", "ok", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    jvr_test::TempDir dir;
    {
      // The braces end this server before the next one writes the same endpoint file.
      FixedAnswerServer server(c.answer, dir / "ipc.json");
      auto answer = jvr_ipc::exchange_at(dir / "ipc.json", Command{});
      ASSERT_TRUE(answer) << answer.error().message();
      EXPECT_EQ(*answer, c.exchanged);
    }
    FixedAnswerServer server(c.answer, dir / "ipc.json");
    auto sent = jvr_ipc::send_at(dir / "ipc.json", Command{});
    if (c.send_error) {
      ASSERT_FALSE(sent);
      EXPECT_EQ(sent.error().message(), *c.send_error);
    } else {
      EXPECT_TRUE(sent);
    }
  }
}

TEST(ChannelClient, NothingRunning) {
  jvr_test::TempDir dir;
  // No file, a file without a port and a port nobody listens on must all come back as not running,
  // so a caller can treat them alike.
  auto missing = jvr_ipc::send_at(dir / "ipc.json", Command{});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(),
            (SendError{SendError::Kind::NotRunning, "No such file or directory (os error 2)"}));

  jvr_test::write_file(dir / "ipc.json", R"({"token":"t"})");
  auto unreadable = jvr_ipc::send_at(dir / "ipc.json", Command{});
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().message(), "not running: missing field `port`");

  // A file left by a program that has exited: nobody listens on its port.
  jvr_test::write_file(dir / "ipc.json",
                       jvr_ipc::write_endpoint({jvr_test::free_loopback_port(), "t", 1}));
  auto start = std::chrono::steady_clock::now();
  auto stale = jvr_ipc::send_at(dir / "ipc.json", Command{});
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().kind, SendError::Kind::NotRunning);
  // The text member holds the bare cause, while message() puts the kind in front of it.
  EXPECT_EQ(stale.error().text, "Connection refused (os error 111)");
  // Never retried, as a wait for a late start would be.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST(ChannelClient, EndpointFileLiesInTheFixedDataFolder) {
  jvr_test::TempDir dir;
  // endpoint_path takes no argument, so the folder set here is state that outlasts this test. The
  // other tests pass their path in full.
  jvr_platform::set_data_dir(dir / "first");
  EXPECT_EQ(jvr_ipc::endpoint_path(), dir / "first/ipc.json");
}

TEST(ChannelClient, SendWaitingReachesAProgramThatStartsLate) {
  jvr_test::TempDir dir;
  Controller controller;
  std::unique_ptr<jvr_ipc::Server> server;
  // The first attempts find no endpoint file, as the server comes 1.5 seconds later. Declared
  // last, this thread is joined before server and controller are destroyed, even if the test
  // leaves early.
  std::jthread starter([&] {
    std::this_thread::sleep_for(1500ms);
    server = std::move(*jvr_ipc::serve_at(dir / "ipc.json", controller.sender(), [] {}));
  });
  Command c;
  c.url = "magnet:?xt=urn:btih:1";
  EXPECT_TRUE(jvr_ipc::send_waiting_at(dir / "ipc.json", c));
  starter.join();
  EXPECT_EQ(controller.seen_at_least(1).size(), 1u);
}

}  // namespace
