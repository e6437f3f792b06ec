/*
 * Runs the downloads over the connections a site opens: a check that only gathers facts, a start
 * that also begins reading at byte zero, and a resume at an offset. A transfer holds the data
 * stream together with its control connection, and shares ownership of the site. The caller pulls
 * pieces with chunk until it gets an empty value, then calls done, which reads the server's final
 * reply. Only a connection whose replies are all read goes back to the pool.
 */
#include <algorithm>

#include "client.hpp"
#include "failure.hpp"
#include "jvr_engine/ftp/site.hpp"

namespace jvr_engine::ftp {
namespace {

using failure::Error;
using failure::NetKind;

constexpr std::size_t kPiece = 65536;

// Opens the data stream. A refused restart becomes NoRanges only for codes from 500 up; a passing
// 4xx answer is reported through failure like other errors.
asio::awaitable<std::expected<std::unique_ptr<client::Stream>, Error>> retr(
    client::Control& control, const std::string& path, std::uint64_t offset) {
  auto data = co_await control.retr(path, offset);
  // A server that turns down REST serves no part of a file, whatever its FEAT list claims.
  if (!data && data.error().restart_refused && data.error().reply.code >= 500)
    co_return std::unexpected(Error(Error::NoRanges{}));
  if (!data) co_return std::unexpected(failure(data.error(), NetKind::Lost));
  co_return std::move(*data);
}

}  // namespace

Transfer::Transfer(std::optional<std::uint64_t> remaining_bytes,
                   std::unique_ptr<client::Stream> data_stream,
                   std::unique_ptr<client::Control> control_connection, std::shared_ptr<Site> owner)
    : remaining(remaining_bytes),
      data(std::move(data_stream)),
      control(std::move(control_connection)),
      site(std::move(owner)) {}
Transfer::~Transfer() = default;
Transfer::Transfer(Transfer&&) noexcept = default;
Transfer& Transfer::operator=(Transfer&&) noexcept = default;

asio::awaitable<std::expected<Facts, Error>> Site::check() {
  auto connected = co_await connect();
  if (!connected) co_return std::unexpected(connected.error());
  std::unique_ptr<client::Control> control = std::move(*connected);
  auto asking = facts(*control);
  auto found = co_await within(read_timeout, std::move(asking));
  // On an error the connection is dropped and not pooled: after a time-out the abandoned step may
  // have left a reply unread, which would then answer the wrong command.
  if (!found) co_return std::unexpected(found.error());
  put_back(std::move(control));
  co_return *found;
}

asio::awaitable<std::expected<std::pair<Facts, Transfer>, Error>> Site::start() {
  auto connected = co_await connect();
  if (!connected) co_return std::unexpected(connected.error());
  std::unique_ptr<client::Control> control = std::move(*connected);
  auto asking = facts(*control);
  auto found = co_await within(read_timeout, std::move(asking));
  if (!found) co_return std::unexpected(found.error());
  auto starting = retr(*control, path, 0);
  auto data = co_await within(read_timeout, std::move(starting));
  if (!data) co_return std::unexpected(data.error());
  // The control connection travels with the data, because the reply that ends the transfer arrives
  // on it.
  Transfer transfer(found->size, std::move(*data), std::move(control), shared_from_this());
  co_return std::pair<Facts, Transfer>(*found, std::move(transfer));
}

asio::awaitable<std::expected<Transfer, Error>> Site::open_at(std::uint64_t offset,
                                                              std::optional<std::uint64_t> end) {
  std::optional<std::uint64_t> remaining;
  // The end is exclusive: offset 100 and end 500 leave 400 bytes. An end at or before the offset
  // gives 0 instead of wrapping around, and no end leaves the count unknown.
  if (end) remaining = *end > offset ? *end - offset : 0;

  // A pooled connection saves the login but may have died while idle, so a failure on it is not
  // yet final.
  if (auto pooled = take()) {
    auto starting = retr(*pooled, path, offset);
    auto data = co_await within(read_timeout, std::move(starting));
    if (data)
      co_return Transfer(remaining, std::move(*data), std::move(pooled), shared_from_this());
    const auto* refused = data.error().get_if<Error::FtpReply>();
    // A permanent answer such as 550 would be the same on a new connection and is returned at
    // once. A 421, a time-out or a lost connection falls through to a fresh login.
    if (refused != nullptr && refused->code >= 500) co_return std::unexpected(data.error());
    if (data.error().is<Error::NoRanges>()) co_return std::unexpected(data.error());
    // A stale or dead connection: it closes here and a fresh one takes its place.
  }
  auto connected = co_await connect();
  if (!connected) co_return std::unexpected(connected.error());
  std::unique_ptr<client::Control> control = std::move(*connected);
  auto starting = retr(*control, path, offset);
  auto data = co_await within(read_timeout, std::move(starting));
  if (!data) co_return std::unexpected(data.error());
  co_return Transfer(remaining, std::move(*data), std::move(control), shared_from_this());
}

// An empty optional marks the end, and also what a caller gets once done has released the data
// stream. The remaining count is not consulted here.
asio::awaitable<std::expected<std::optional<std::vector<std::uint8_t>>, Error>> Transfer::chunk() {
  if (!data) co_return std::optional<std::vector<std::uint8_t>>{};
  std::vector<std::uint8_t> piece(kPiece);
  auto reading = data->read_some(piece.data(), piece.size());
  // The limit applies to each read by itself, so a slow transfer goes on as long as something
  // arrives within it.
  auto got = co_await rt::with_timeout(std::move(reading), site->read_timeout);
  if (!got) co_return std::unexpected(timed_out());
  if (!*got) co_return std::unexpected(net(NetKind::Lost, got->error().text));
  if (**got == 0) co_return std::optional<std::vector<std::uint8_t>>{};
  piece.resize(**got);
  co_return std::optional<std::vector<std::uint8_t>>(std::move(piece));
}

asio::awaitable<void> Transfer::done(bool complete) {
  // A moved-from transfer, or a second call, has nothing left to settle.
  if (!data || !control) {
    data.reset();
    control.reset();
    co_return;
  }
  std::optional<client::Result<client::Reply>> final_reply;
  if (complete) {
    auto finishing = control->finish(std::move(data));
    final_reply = co_await rt::with_timeout(std::move(finishing), site->read_timeout);
  } else {
    // The final reply (226, or 426 for the dropped data connection) is read now, so that a
    // pooled connection never hands it out as the answer to a later command.
    data.reset();
    auto settling = control->settle();
    final_reply = co_await rt::with_timeout(std::move(settling), site->read_timeout);
  }
  // The outer optional is empty after a time-out and the inner result holds an error when no reply
  // could be read; both must be filled.
  const bool settled = final_reply && *final_reply;
  const bool success = settled && (*final_reply)->code >= 200 && (*final_reply)->code < 300;
  // A complete transfer needs a 2xx reply for its connection to be reused. After an early stop a
  // 426 is expected, so any reply that was read will do.
  if (complete ? success : settled) {
    site->put_back(std::move(control));
  } else {
    control.reset();
  }
}

}  // namespace jvr_engine::ftp
