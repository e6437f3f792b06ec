/*
 * Makes a torrent from the given path and then writes it out, each step on a blocking worker so
 * that the command's executor isn't held up. The command is a by-value parameter, so it lives in
 * the coroutine's frame and the closures can refer to it across both awaits. The result line comes
 * last, once the write has succeeded.
 */
#include <utility>

#include <nlohmann/json.hpp>

#include "jvr_cli/output/emit.hpp"
#include "jvr_cli/torrents/commands.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_torrent/create.hpp"
#include "kiln_atomic/atomic_write.hpp"

namespace jvr_cli {

asio::awaitable<std::expected<void, Failure>> torrent_create(Cmd::TorrentCreate command,
                                                             bool json) {
  // By reference only: GCC 12 destroys a closure's copies made in a co_await twice.
  auto made = co_await jvr_engine::rt::blocking(
      [&command] { return jvr_torrent::create_torrent(command.path); });
  if (!made) co_return std::unexpected(Failure::of(made.error().text()));
  auto written = co_await jvr_engine::rt::blocking([&command, &made] {
    return kiln_atomic::atomic_write(command.output, std::span<const std::uint8_t>(made->bytes));
  });
  if (!written) {
    co_return std::unexpected(
        Failure::Message{"couldn't write " + command.output.string(), {written.error().message}});
  }
  if (json) {
    emit({{"info_hash", made->hash}, {"path", command.output.string()}});
  } else {
    print(made->hash + "  " + command.output.string() + "\n");
  }
  co_return std::expected<void, Failure>{};
}

}  // namespace jvr_cli
