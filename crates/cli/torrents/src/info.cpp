/*
 * Prints a torrent's name, hash, size and files without downloading it. describe() supplies the
 * description along with a running session, print_meta() writes it as JSON or as lines, and
 * finish() then closes the session. An interrupt that comes after the look-up still ends the
 * command as Interrupted, though the listing is out by then.
 */
#include <cstdint>
#include <string>
#include <utility>

#include <asio/this_coro.hpp>
#include <nlohmann/json.hpp>

#include "describe.hpp"
#include "jvr_cli/output/emit.hpp"
#include "jvr_cli/run/values.hpp"
#include "jvr_cli/torrents/commands.hpp"

namespace jvr_cli {
namespace {

// Pads on the left: 2 at width 4 gives "   2". A number wider than the column is kept whole.
std::string right_aligned(std::uint64_t number, std::size_t width) {
  std::string digits = std::to_string(number);
  if (digits.size() < width) digits.insert(0, width - digits.size(), ' ');
  return digits;
}

// Padding files are left out, so the total agrees with the files listed.
std::uint64_t shown_size(const jvr_torrent::Meta& meta) {
  std::uint64_t total = 0;
  for (const auto& file : meta.files)
    if (!file.padding) total += file.size;
  return total;
}

void print_meta(const jvr_torrent::Meta& meta, bool json) {
  const std::uint64_t total = shown_size(meta);
  if (json) {
    emit({{"name", meta.name},
          {"info_hash", meta.hash},
          {"size", total},
          {"files", torrent_file_values(meta.files)}});
    return;
  }
  // Names come from whoever made the torrent: each is one line, whatever breaks it holds.
  print_line(meta.name + "  " + meta.hash + "  " + std::to_string(total) + " bytes");
  // Padding is skipped but still counted by the index, so the numbers can have gaps, such as 0 and
  // then 2.
  for (std::size_t index = 0; index < meta.files.size(); ++index) {
    const auto& file = meta.files[index];
    if (file.padding) continue;
    print_line(right_aligned(index, 4) + "  " + right_aligned(file.size, 14) + "  " + file.path);
  }
}

}  // namespace

asio::awaitable<std::expected<void, Failure>> torrent_info(Cmd::TorrentInfo command, bool json) {
  const Interrupts interrupts(co_await asio::this_coro::executor);
  auto described = co_await describe(command.source, interrupts);
  if (!described) co_return std::unexpected(std::move(described.error()));
  print_meta(described->meta, json);
  co_return co_await finish(described->session, {}, interrupts);
}

}  // namespace jvr_cli
