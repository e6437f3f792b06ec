#include "skerrydownloadmanager/pacfetch/fetch.hpp"

#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "jvr_engine/clients/client_builder.hpp"
#include "jvr_engine/dns/choice.hpp"
#include "jvr_engine/http/client.hpp"
#include "jvr_engine/http/redirect.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_engine/url/url.hpp"
#include "kiln_os/regular_file.hpp"
#include "kiln_text/utf8.hpp"
#include "skerrydownloadmanager/pacfetch/file_path.hpp"
#include "text.hpp"

namespace skerrydownloadmanager::pacfetch {
namespace {

using namespace std::chrono_literals;
using jvr_engine::http::Client;
using jvr_engine::url::Url;
using Fetched = std::expected<std::string, std::string>;

constexpr auto kTimeLimit = 20s;

std::string why(const jvr_engine::http::ClientError& error) {
  std::string text = error.timeout   ? "the server did not answer in time"
                     : error.connect ? "cannot connect to the server"
                                     : "the request failed";
  for (const auto& cause : error.causes)
    text += ": " + cause.text();
  return text;
}

asio::awaitable<Fetched> get_text(std::shared_ptr<Client> client, Url address) {
  jvr_engine::http::Request request;
  request.url = std::move(address);
  jvr_engine::http::RedirectRules rules;
  rules.policy = jvr_engine::http::within_limit;
  auto answer = co_await client->fetch(std::move(request), std::move(rules));
  if (!answer) co_return std::unexpected(why(answer.error()));
  const std::uint16_t status = answer->status();
  if (status < 200 || status > 299) {
    co_return std::unexpected("server answered " + std::to_string(status));
  }
  std::string bytes;
  while (true) {
    auto piece = co_await answer->chunk();
    if (!piece) co_return std::unexpected(why(piece.error()));
    if (piece->empty()) break;
    bytes.append(reinterpret_cast<const char*>(piece->data()), piece->size());
  }
  const auto type = answer->headers().get("Content-Type");
  co_return decode_text(bytes, type ? charset_of(*type) : std::string());
}

asio::awaitable<Fetched> fetch_http(Url address, jvr_engine::net::Route route) {
  jvr_engine::dns::DnsChoice dns;
  dns.label.clear();
  dns.fallback = false;
  // Straight to the server: the script is what names the proxies.
  auto bound = jvr_engine::net::client_builder(dns, std::move(route), address.str(),
                                               {jvr_engine::net::ProxyFrom::Direct{}});
  if (!bound) {
    co_return std::unexpected(std::visit([](const auto& e) { return e.text(); }, bound.error()));
  }
  auto client = std::make_shared<Client>(co_await asio::this_coro::executor, std::move(*bound));
  auto result =
      co_await jvr_engine::rt::with_timeout(get_text(client, std::move(address)), kTimeLimit);
  if (!result) co_return std::unexpected("the server did not answer in time");
  co_return std::move(*result);
}

Fetched read_file(const std::filesystem::path& path) {
  // A script is a few kilobytes; a FIFO or a device named instead is refused, not waited on.
  auto read = kiln_os::read_regular(path, kiln_os::bound::kRecord);
  if (!read) return std::unexpected("cannot read " + path.string() + ": " + read.error().message);
  std::string bytes = std::move(*read);
  if (!kiln_text::valid_utf8(bytes)) return std::unexpected(path.string() + " is not UTF-8 text");
  return bytes;
}

}  // namespace

asio::awaitable<Fetched> fetch_script(std::string address, jvr_engine::net::Route route) {
  const auto parsed = Url::parse(address);
  if (parsed && (parsed->scheme() == "http" || parsed->scheme() == "https")) {
    co_return co_await fetch_http(*parsed, std::move(route));
  }
  std::optional<std::filesystem::path> path;
  if (parsed) path = file_path(*parsed);
  if (!path) path = std::filesystem::path(address);
  auto read = [path = *path]() { return read_file(path); };
  co_return co_await jvr_engine::rt::blocking(std::move(read));
}

}  // namespace skerrydownloadmanager::pacfetch
