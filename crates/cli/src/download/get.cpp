#include "jvr_cli/download/get.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include <asio/this_coro.hpp>

#include "download/login.hpp"
#include "jvr_cli/download/headers.hpp"
#include "jvr_cli/download/opts.hpp"
#include "jvr_cli/download/through_account.hpp"
#include "jvr_cli/download/watch.hpp"
#include "jvr_engine/agent/automatic.hpp"
#include "jvr_engine/download/download.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_engine/state/resume_state.hpp"

namespace jvr_cli {

namespace dl = jvr_engine::download;

namespace {

bool names_folder(const std::filesystem::path& output) {
  const std::string& text = output.native();
  return !text.empty() && text.back() == std::filesystem::path::preferred_separator;
}

}  // namespace

asio::awaitable<dl::Proxy> saved_proxy(const std::shared_ptr<const Accounts>& accounts) {
  if (!accounts) co_return dl::Proxy::System{};
  // Named, not a temporary: GCC 12 may destroy a temporary of an awaited call twice.
  auto asking = accounts->proxy();
  co_return co_await std::move(asking);
}

asio::awaitable<std::expected<void, Failure>> get(Cmd::Get command,
                                                  std::shared_ptr<const Accounts> accounts,
                                                  bool json) {
  std::error_code error;
  // A folder that exists now receives the file under the server's name, and so does one the
  // path names with a trailing separator, made here; anything else is the file's own path.
  bool folder = std::filesystem::is_directory(command.output, error);
  auto headers = parse_headers(command.headers);
  if (!headers) co_return std::unexpected(Failure::of(headers.error()));
  if (!folder && names_folder(command.output)) {
    std::filesystem::create_directories(command.output, error);
    if (error) {
      co_return std::unexpected(Failure::Message{
          "couldn't create the folder " + command.output.string(), {error.message()}});
    }
    folder = true;
  }

  dl::Options options = opts(command.connections);
  options.proxy = co_await saved_proxy(accounts);
  options.dns = std::move(command.dns);
  options.route = adapter_route(command.adapter);
  options.checksum = std::move(command.checksum);
  options =
      co_await through_account(std::move(options), accounts, command.url, command.direct, json);

  dl::Request request;
  request.headers = std::move(*headers);
  // An address given by hand goes as the default browser would ask for it.
  if (!request.headers.contains("User-Agent"))
    request.headers.append("User-Agent", jvr_engine::agent::automatic());
  request.dest = command.output;
  request.names_file = !folder;
  request.url = std::move(command.url);
  request.login = take_login(request.url, request.headers);
  auto executor = co_await asio::this_coro::executor;
  dl::Download download =
      dl::Download::start_with(executor, std::move(request), std::move(options), std::nullopt);
  co_return co_await watch(std::move(download), json);
}

asio::awaitable<std::expected<void, Failure>> resume(Cmd::Resume command,
                                                     std::shared_ptr<const Accounts> accounts,
                                                     bool json) {
  auto load = [path = command.state]() { return jvr_engine::state::ResumeState::load(path); };
  auto state = co_await jvr_engine::rt::blocking(std::move(load));
  dl::Options options = opts(command.connections);
  options.proxy = co_await saved_proxy(accounts);
  // A state file that does not read is the engine's to report, below.
  if (state) {
    options =
        co_await through_account(std::move(options), accounts, state->url, command.direct, json);
  }
  auto headers = parse_headers(command.headers);
  if (!headers) co_return std::unexpected(Failure::of(headers.error()));
  if (state) give_login(state->login, *headers);

  auto executor = co_await asio::this_coro::executor;
  auto download =
      dl::Download::resume(executor, command.state, std::move(*headers), std::move(options));
  if (!download) co_return std::unexpected(Failure::of(download.error().text()));
  co_return co_await watch(std::move(*download), json);
}

}  // namespace jvr_cli
