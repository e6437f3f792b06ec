// The FTP client's reply reader over a real control connection on loopback: the input is all the
// server says, the welcome first, then the replies to the login, FEAT, SIZE, MDTM, PASV and EPSV,
// read and understood as a download reads them, until the input ends.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <asio.hpp>

#include "ftp/client.hpp"
#include "jvr_engine/ftp/facts.hpp"
#include "jvr_engine/ftp/site.hpp"
#include "jvr_engine/http/headers.hpp"
#include "jvr_engine/url/url.hpp"
#include "jvr_fuzz/input.hpp"

namespace {

namespace ftp = jvr_engine::ftp;
using asio::ip::tcp;

// The server's side: everything at once, then the end of its sending.
asio::awaitable<void> say(tcp::socket& server, std::string_view text) {
  auto [error, written] = co_await asio::async_write(server, asio::buffer(text.data(), text.size()),
                                                     ftp::client::kTuple);
  (void)error;
  (void)written;
  std::error_code ignored;
  server.shutdown(tcp::socket::shutdown_send, ignored);
}

// Stops at the first reply that could not be read: the rest of the input is no reply either.
asio::awaitable<void> talk(ftp::client::Control& control, ftp::Site& site) {
  if (auto welcome = co_await control.welcome();
      !welcome && welcome.error().kind != ftp::client::ClientError::Kind::Reply) {
    co_return;
  }
  if (auto login = co_await control.login("anonymous", "guest");
      !login && login.error().kind != ftp::client::ClientError::Kind::Reply) {
    co_return;
  }
  // As a download does, the connection is dropped once the facts failed: after the server's
  // end nothing more is read from it.
  if (auto facts = co_await site.facts(control); !facts) co_return;
  auto pasv = co_await control.command("PASV");
  if (!pasv) co_return;
  (void)ftp::client::pasv_port(pasv->text);
  auto epsv = co_await control.command("EPSV");
  if (!epsv) co_return;
  (void)ftp::client::epsv_port(epsv->text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = jvr_fuzz::text_of(data, size);
  (void)ftp::mdtm_time(jvr_fuzz::first_line(text).first);
  (void)ftp::client::pasv_port(text);
  (void)ftp::client::epsv_port(text);

  static const auto site = [] {
    auto address = jvr_engine::url::Url::parse("ftp://example.com/pub/file.iso");
    auto made = ftp::Site::make(*address, jvr_engine::http::Headers{}, ftp::SiteOptions{});
    return *made;
  }();

  asio::io_context context;
  tcp::acceptor acceptor(context, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  tcp::socket client(context);
  tcp::socket server(context);
  // libFuzzer's timer signal can cut the blocking calls short; the kernel goes on connecting.
  asio::error_code failed;
  client.connect(acceptor.local_endpoint(), failed);
  while (failed == asio::error::interrupted)
    client.wait(tcp::socket::wait_write, failed);
  do
    acceptor.accept(server, failed);
  while (failed == asio::error::interrupted);
  if (failed) return 0;
  // Closed with a reset, so that a long run does not use up the ports in TIME_WAIT.
  client.set_option(asio::socket_base::linger(true, 0));
  server.set_option(asio::socket_base::linger(true, 0));
  ftp::client::Control control(ftp::client::Stream(std::move(client)), "example.com",
                               jvr_engine::net::Route{}, std::nullopt);
  asio::co_spawn(context, say(server, text), asio::detached);
  asio::co_spawn(context, talk(control, *site), asio::detached);
  context.run();
  return 0;
}
