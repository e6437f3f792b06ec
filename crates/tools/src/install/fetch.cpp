/*
 * Fetches release records and helper files over the engine's HTTP client and accepts a file only
 * when its SHA-256 digest matches. Small records are read into memory under a size limit, and a
 * signed list is handed on only after its signature passes the caller's check. Larger files go
 * through the download engine, which can pick up an earlier, unfinished fetch of the same address.
 * The service addresses come from one place, so a test hook can replace them all.
 */
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <chrono>
#include <utility>

#include "hooks.hpp"
#include "jvr_engine/download/client_with.hpp"
#include "jvr_engine/download/download.hpp"
#include "jvr_engine/http/redirect.hpp"
#include "jvr_engine/state/resume_state.hpp"
#include "jvr_engine/url/url.hpp"
#include "jvr_tools/install.hpp"

namespace jvr_tools {
namespace {

namespace dl = jvr_engine::download;
using jvr_engine::url::Url;

constexpr std::string_view kAgent = "SkerryDownloadManager/1.0.10";
constexpr auto kProgressEvery = std::chrono::milliseconds(150);

Error http_error(const Url& address, jvr_engine::http::ClientError error) {
  return Error::Http{address,
                     std::make_shared<const jvr_engine::http::ClientError>(std::move(error))};
}

// A status answer as the client error the network layer gives for it.
Error status_error(const Url& address, std::uint16_t status) {
  jvr_engine::http::ClientError error;
  error.kind = jvr_engine::http::ErrorKind::Status;
  error.status = status;
  return http_error(address, std::move(error));
}

// Redirects stay on https: a signature or digest protects the bytes, and https keeps what is
// asked for and from where private.
jvr_engine::http::RedirectRules https_only() {
  jvr_engine::http::RedirectRules rules;
  // Asked for each redirect: a next address off https stops the chain, and the others are held to
  // the usual limit.
  rules.policy = [](const jvr_engine::http::Redirect& redirect) {
    if (redirect.next.scheme() != "https") return jvr_engine::http::RedirectDecision::Stop;
    return jvr_engine::http::within_limit(redirect);
  };
  return rules;
}

// Removes the file together with the engine's partial data and resume state, so the next try
// starts afresh instead of resuming rejected bytes. Errors are ignored because some of the three
// may not exist.
void drop_download(const std::filesystem::path& destination) {
  std::error_code ec;
  std::filesystem::remove(destination, ec);
  std::filesystem::remove(destination.string() + ".jvr.part", ec);
  std::filesystem::remove(destination.string() + ".jvr.json", ec);
}

// With the hook set, both services below get the same base.
std::string service_base(std::string_view publisher) {
  if (auto base = hooks::release_base()) return *base;
  return std::string(publisher);
}

}  // namespace

bool test_hooks_built() {
#ifdef JVR_TEST_HOOKS
  return true;
#else
  return false;
#endif
}

std::string github_api() {
  return service_base("https://api.github.com");
}
std::string codeberg_api() {
  return service_base("https://codeberg.org");
}

bool release_address(std::string_view address, std::string_view service) {
  const auto parsed = Url::parse(address);
  const auto host = Url::parse(service);
  if (!parsed || !host || parsed->scheme() != "https") return false;
  // GitHub serves the files of its releases from its web host, not from its API's.
  const std::string_view service_host =
      host->host_name() == "api.github.com" ? std::string_view("github.com") : host->host_name();
  return parsed->host_name() == service_host;
}

dl::Options net(dl::Proxy proxy) {
  dl::Options options;
  options.user_agent = std::string(kAgent);
  options.auto_agent = false;
  options.proxy = std::move(proxy);
  // One stream: a helper is small, and a stopped install goes on with one Range request.
  options.connection_count = 1;
  return options;
}

// Makes a client for the given address. A network adapter error keeps its own kind, and the others
// are reported with the host's name.
asio::awaitable<std::expected<Client, Error>> client(dl::Options options, std::string address) {
  const auto parsed = Url::parse(address);
  if (!parsed)
    co_return std::unexpected(Error::BadRelease{jvr_engine::url::message(parsed.error())});
  auto made = co_await dl::http_client(std::move(options), *parsed);
  if (!made) {
    if (const auto* adapter = made.error().get_if<dl::Error::Adapter>()) {
      co_return std::unexpected(Error::Adapter{adapter->error});
    }
    co_return std::unexpected(Error::Download{std::string(parsed->host_name()), made.error()});
  }
  co_return made->client();
}

// Reads a whole answer into memory, refusing one larger than limit bytes.
asio::awaitable<std::expected<std::string, Error>> get_bytes(Client client, std::string address,
                                                             std::size_t limit) {
  const auto parsed = Url::parse(address);
  if (!parsed)
    co_return std::unexpected(Error::BadRelease{jvr_engine::url::message(parsed.error())});
  jvr_engine::http::Request request;
  request.url = *parsed;
  auto answer = co_await client->fetch(std::move(request), https_only());
  if (!answer) co_return std::unexpected(http_error(*parsed, std::move(answer.error())));
  // A redirect that was not followed is refused here as well, since 3xx is not below 300.
  if (answer->status() >= 300) co_return std::unexpected(status_error(*parsed, answer->status()));
  // An honest length lets an oversized answer be refused before its body is read.
  if (answer->content_length() && *answer->content_length() > limit) {
    co_return std::unexpected(
        Error::BadRelease{"more than " + std::to_string(limit) + " bytes from " + parsed->str()});
  }
  std::string bytes;
  while (true) {
    auto piece = co_await answer->chunk();
    if (!piece) co_return std::unexpected(http_error(*parsed, std::move(piece.error())));
    // An empty piece marks the end of the body.
    if (piece->empty()) break;
    // The length may be absent or wrong, so the bytes are counted too, before they are added: with
    // a limit of 100, 90 held and 20 arriving are refused.
    if (bytes.size() + piece->size() > limit) {
      co_return std::unexpected(
          Error::BadRelease{"more than " + std::to_string(limit) + " bytes from " + parsed->str()});
    }
    bytes.append(reinterpret_cast<const char*>(piece->data()), piece->size());
  }
  co_return bytes;
}

// Fetches the list, then its signature, and returns the list only if check accepts the pair. The
// first fetch that fails ends it with that error.
asio::awaitable<std::expected<std::string, Error>> signed_list(Client client, std::string list,
                                                               std::string signature,
                                                               ListCheck check) {
  auto list_bytes = co_await get_bytes(client, std::move(list), kRecordLimit);
  if (!list_bytes) co_return list_bytes;
  auto sig_bytes = co_await get_bytes(client, std::move(signature), kSignatureLimit);
  if (!sig_bytes) co_return sig_bytes;
  // Both spans only view the strings, so the list is moved out after the check, not before.
  const std::span<const std::uint8_t> data(
      reinterpret_cast<const std::uint8_t*>(list_bytes->data()), list_bytes->size());
  const std::span<const std::uint8_t> sig(reinterpret_cast<const std::uint8_t*>(sig_bytes->data()),
                                          sig_bytes->size());
  if (!check(data, sig)) co_return std::unexpected(Error::BadSignature{});
  co_return std::move(*list_bytes);
}

// Downloads to destination and succeeds only when the file on disk has the given digest. Calling
// it again after an interrupted fetch goes on from the kept state.
asio::awaitable<std::expected<void, Error>> fetch_verified(std::string address,
                                                           std::filesystem::path destination,
                                                           Digest digest, dl::Options options,
                                                           std::shared_ptr<Progress> progress) {
  const auto parsed = Url::parse(address);
  if (!parsed)
    co_return std::unexpected(Error::BadRelease{jvr_engine::url::message(parsed.error())});
  const std::string host(parsed->host_name());
  // The engine is given the digest too, so it can report a mismatch itself.
  options.checksum =
      jvr_engine::verify::Hash{jvr_engine::verify::Algo::Sha256, {digest.begin(), digest.end()}};
  auto executor = co_await asio::this_coro::executor;
  const std::filesystem::path state = destination.string() + ".jvr.json";
  std::optional<dl::Download> run;
  // Kept state counts only for the very same address; bytes of another release must not be
  // continued. If resuming fails, the fetch starts anew below.
  if (const auto kept = jvr_engine::state::ResumeState::load(state);
      kept && kept->url.str() == parsed->str()) {
    auto resumed = dl::Download::resume(executor, state, {}, options);
    if (resumed) run.emplace(std::move(*resumed));
  }
  if (!run) {
    dl::Request request;
    request.url = *parsed;
    request.dest = destination;
    request.names_file = true;
    run.emplace(dl::Download::start_with(executor, std::move(request), options));
  }
  asio::steady_timer timer(executor);
  while (true) {
    const dl::Snapshot snapshot = run->snapshot();
    if (progress) {
      progress->received.store(snapshot.downloaded);
      // A total of 0 means the size is not known yet.
      progress->total.store(snapshot.size.value_or(0));
    }
    // Failed and Stopped end the loop like Complete; the wait below tells them apart.
    if (snapshot.state == dl::RunState::Complete || snapshot.state == dl::RunState::Failed ||
        snapshot.state == dl::RunState::Stopped) {
      break;
    }
    timer.expires_after(kProgressEvery);
    co_await timer.async_wait(asio::use_awaitable);
  }
  // Taken before wait() consumes the download, because the final address is needed for the https
  // check.
  const dl::Snapshot last = run->snapshot();
  auto outcome = co_await std::move(*run).wait();
  if (!outcome) {
    // Only a wrong checksum clears the files. After other errors they stay, so a later call can
    // resume.
    if (outcome.error().is<dl::Error::ChecksumMismatch>()) {
      drop_download(destination);
      co_return std::unexpected(Error::BadChecksum{});
    }
    co_return std::unexpected(Error::Download{host, outcome.error()});
  }
  // The engine followed the redirects; bytes that came over plain http are not taken.
  if (last.url.scheme() != "https" && parsed->scheme() == "https") {
    drop_download(destination);
    co_return std::unexpected(Error::BadRelease{"a redirect left https for " + last.url.str()});
  }
  // Hashes the finished file again from disk, so success rests on the bytes there and not on the
  // engine's word alone.
  const auto got = sha256_of(destination);
  if (!got) co_return std::unexpected(got.error());
  if (*got != digest) {
    drop_download(destination);
    co_return std::unexpected(Error::BadChecksum{});
  }
  co_return std::expected<void, Error>();
}

}  // namespace jvr_tools
