/*
 * Runs the command side of an FTP session. command() sends one line and waits for its answer;
 * read_reply() assembles that answer from read_line(), which keeps surplus bytes in in_ for the
 * next call. Replies do not say which command they answer, so each must be read before the next
 * command goes out. The session steps build on this: the welcome, TLS by upgrade() or handshake(),
 * the login, and protect() before data connections that should be encrypted.
 */
#include <algorithm>
#include <cctype>

#include "client.hpp"

namespace jvr_engine::ftp::client {
namespace {

// A reply longer than this is not an FTP server talking.
constexpr std::size_t kMaxReply = 65536;

ClientError bad_reply() {
  return ClientError{
      ClientError::Kind::BadReply, false, "Response contains an invalid syntax", {}, {}};
}

bool starts_with_code(std::string_view line) {
  return line.size() >= 3 &&
         std::all_of(line.begin(), line.begin() + 3, [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

Control::Control(Stream stream, std::string host, net::Route route,
                 std::optional<tls::ClientConfig> tls)
    : stream_(std::move(stream)),
      host_(std::move(host)),
      route_(std::move(route)),
      tls_(std::move(tls)) {
  // Both addresses are taken once, here: peer_ is where passive data connections go and whom
  // active ones must come from, local_ is where the active listener binds. A failed lookup leaves
  // a default endpoint and is not reported.
  std::error_code ignored;
  peer_ = stream_.socket().remote_endpoint(ignored);
  local_ = stream_.socket().local_endpoint(ignored);
}

// Gives one line without its line break, accepting both CRLF and a bare LF. One read may bring
// several lines or half of one, so in_ is searched before the stream is read again.
asio::awaitable<Result<std::string>> Control::read_line() {
  for (;;) {
    if (auto end = in_.find('\n'); end != std::string::npos) {
      std::string line = in_.substr(0, end);
      in_.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      co_return line;
    }
    // Reached when in_ holds no line break, so this bounds a single unfinished line; read_reply()
    // bounds the reply as a whole.
    if (in_.size() > kMaxReply) co_return std::unexpected(bad_reply());
    std::uint8_t buffer[4096];
    auto got = co_await stream_.read_some(buffer, sizeof buffer);
    if (!got) co_return std::unexpected(got.error());
    if (*got == 0) co_return std::unexpected(io_error("the server closed the connection"));
    in_.append(reinterpret_cast<const char*>(buffer), *got);
  }
}

asio::awaitable<Result<Reply>> Control::read_reply() {
  auto first = co_await read_line();
  if (!first) co_return std::unexpected(first.error());
  // After the three digits may come nothing, a space for a one-line reply, or '-' for the start of
  // a longer one. "2200 hi" is rejected.
  if (!starts_with_code(*first) || (first->size() > 3 && (*first)[3] != ' ' && (*first)[3] != '-'))
    co_return std::unexpected(bad_reply());
  Reply reply;
  reply.code = static_cast<std::uint32_t>(std::stoul(first->substr(0, 3)));
  reply.text = *first;
  if (first->size() > 3 && (*first)[3] == '-') {
    const std::string code = first->substr(0, 3);
    for (;;) {
      auto line = co_await read_line();
      if (!line) co_return std::unexpected(line.error());
      // Many short lines would pass the limit in read_line(), so the joined text is measured too.
      // The test comes before the append, so the text can exceed the limit by one line.
      if (reply.text.size() > kMaxReply) co_return std::unexpected(bad_reply());
      reply.text += "\n";
      reply.text += *line;
      // A reply opened by "211-" ends at "211 End" or a bare "211"; "211-more" or "220 x" is just
      // another line of it. Equal first three characters prove the line has at least three, so
      // index 3 is in range once the size is not 3.
      if (line->compare(0, 3, code) == 0 && (line->size() == 3 || (*line)[3] == ' ')) break;
    }
  }
  co_return reply;
}

asio::awaitable<Result<void>> Control::send(std::string_view line) {
  // A decoded path or password with a line break would smuggle in a command of its own.
  if (line.find_first_of("\r\n") != std::string_view::npos)
    co_return std::unexpected(io_error("a command cannot hold a line break"));
  std::string wire(line);
  wire += "\r\n";
  co_return co_await stream_.write_all(wire);
}

asio::awaitable<Result<Reply>> Control::command(std::string_view line) {
  auto sent = co_await send(line);
  if (!sent) co_return std::unexpected(sent.error());
  co_return co_await read_reply();
}

asio::awaitable<Result<Reply>> Control::expect(std::string_view line, std::uint32_t code) {
  auto reply = co_await command(line);
  if (!reply) co_return reply;
  if (reply->code != code) {
    // The whole reply travels in the error, so the caller can still look at the code and the
    // server's words; the error's own text stays empty.
    ClientError error{ClientError::Kind::Reply, false, {}, std::move(*reply), {}};
    co_return std::unexpected(std::move(error));
  }
  co_return reply;
}

asio::awaitable<Result<void>> Control::welcome() {
  auto reply = co_await read_reply();
  if (!reply) co_return std::unexpected(reply.error());
  if (reply->code != 220) {
    ClientError error{ClientError::Kind::Reply, false, {}, std::move(*reply), {}};
    co_return std::unexpected(std::move(error));
  }
  co_return Result<void>{};
}

asio::awaitable<Result<void>> Control::handshake() {
  // tls_ must hold a configuration, as it is dereferenced unchecked. The control connection has no
  // earlier session to offer, hence the null.
  auto done = co_await stream_.start_tls(*tls_, host_, nullptr);
  co_return done;
}

asio::awaitable<Result<void>> Control::upgrade() {
  auto reply = co_await expect("AUTH TLS", 234);
  if (!reply) co_return std::unexpected(reply.error());
  co_return co_await handshake();
}

asio::awaitable<Result<void>> Control::protect() {
  auto size = co_await expect("PBSZ 0", 200);
  if (!size) co_return std::unexpected(size.error());
  auto prot = co_await expect("PROT P", 200);
  if (!prot) co_return std::unexpected(prot.error());
  // Set after both commands succeeded, since wrap_data() starts TLS on data connections from this
  // flag alone.
  protected_ = true;
  co_return Result<void>{};
}

asio::awaitable<Result<void>> Control::login(const std::string& user, const std::string& password) {
  auto reply = co_await command("USER " + user);
  if (!reply) co_return std::unexpected(reply.error());
  // A server that wants no password answers USER with 230 at once; PASS is then skipped and the
  // test below accepts that first reply.
  if (reply->code == 331 || reply->code == 332) {
    reply = co_await command("PASS " + password);
    if (!reply) co_return std::unexpected(reply.error());
  }
  if (reply->code != 230 && reply->code != 202) {
    ClientError error{ClientError::Kind::Reply, false, {}, std::move(*reply), {}};
    co_return std::unexpected(std::move(error));
  }
  co_return Result<void>{};
}

asio::awaitable<Result<std::vector<Feature>>> Control::features() {
  auto reply = co_await expect("FEAT", 211);
  if (!reply) co_return std::unexpected(reply.error());
  std::vector<Feature> features;
  std::string_view text = reply->text;
  bool first = true;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // The first and the last line carry the code; features sit between.
    if (first || (starts_with_code(line) && (line.size() == 3 || line[3] == ' '))) {
      first = false;
      continue;
    }
    while (!line.empty() && line.front() == ' ')
      line.remove_prefix(1);
    if (line.empty()) continue;
    auto space = line.find(' ');
    Feature feature;
    feature.name = std::string(line.substr(0, space));
    // " REST STREAM" becomes the name REST with the parameter STREAM; a line without a space, such
    // as " UTF8", leaves the parameter empty.
    if (space != std::string_view::npos) feature.parameter = std::string(line.substr(space + 1));
    features.push_back(std::move(feature));
  }
  co_return features;
}

void Control::set_mode(DataMode mode, std::chrono::milliseconds accept_timeout) {
  mode_ = mode;
  accept_timeout_ = accept_timeout;
}

}  // namespace jvr_engine::ftp::client
