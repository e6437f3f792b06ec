/*
 * Keeps the pieces of an interrupted download reusable. Opening compares the manifest's header
 * with the wanted stream and piece count: a match keeps the pieces whose size on disk equals the
 * recorded one, and anything else empties the folder and starts a new manifest. After that, each
 * recorded piece appends one line with its index and size, which the next opening reads back.
 */
#include "store.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <system_error>
#include <vector>

#include "jvr_tools/pieces.hpp"
#include "kiln_atomic/atomic_write.hpp"
#include "kiln_os/io_error.hpp"
#include "kiln_os/regular_file.hpp"

namespace jvr_tools::pieces {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kManifest = "manifest";
constexpr std::string_view kFirstLine = "skerry pieces 1";

// Line feeds inside the stream become spaces so that the header stays three lines. The closing
// line feed matters to the prefix check in recorded(): without it a stream would also match a
// longer one that begins with it.
std::string header_of(const std::string& stream, std::size_t count) {
  std::string one_line = stream;
  for (char& c : one_line)
    if (c == '\n' || c == '\r') c = ' ';
  return std::string(kFirstLine) + "\n" + std::to_string(count) + "\n" + one_line + "\n";
}

// The whole text must be digits that fit 64 bits: "12x", "-1" and an empty text all give none.
std::optional<std::uint64_t> number(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The recorded sizes, or none when the manifest is missing or names another stream or list.
std::optional<std::map<std::size_t, std::uint64_t>> recorded(const fs::path& manifest,
                                                             const std::string& header) {
  const auto text = kiln_os::read_own(manifest, kiln_os::bound::kStore);
  if (!text || !text->starts_with(header)) return std::nullopt;
  std::map<std::size_t, std::uint64_t> sizes;
  std::string_view rest = std::string_view(*text).substr(header.size());
  // A line cut short by a crash has no line feed and is left out.
  for (auto end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    const auto space = line.find(' ');
    if (space == std::string::npos) continue;
    const auto index = number(line.substr(0, space));
    const auto size = number(line.substr(space + 1));
    // A later line for the same index replaces the earlier one, so a piece stored again counts
    // with its newest size.
    if (index && size) sizes[*index] = *size;
  }
  return sizes;
}

// In these two categories the value is an errno number, which os_error_text can word; other
// categories bring their own text.
std::string system_text(const std::error_code& error) {
  if (error.category() == std::system_category() || error.category() == std::generic_category())
    return kiln_os::os_error_text(error.value());
  return error.message();
}

}  // namespace

std::expected<std::shared_ptr<Store>, std::string> Store::open(const fs::path& folder,
                                                               const std::string& stream,
                                                               std::size_t count) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return std::unexpected(system_text(error));
  auto store = std::make_shared<Store>(folder);
  const std::string header = header_of(stream, count);
  const fs::path manifest = folder / kManifest;
  auto sizes = recorded(manifest, header);
  if (!sizes) {
    for (const auto& entry : fs::directory_iterator(folder, error)) {
      std::error_code ignored;
      fs::remove_all(entry.path(), ignored);
    }
    if (error) return std::unexpected(system_text(error));
    // Written only after the emptying, so a run that ends in between leaves no manifest with this
    // header and the next opening empties the folder again.
    if (auto written = kiln_atomic::atomic_write(manifest, std::string_view(header)); !written)
      return std::unexpected(written.error().message);
    return store;
  }
  for (std::size_t index = 0; index < count; ++index) {
    const fs::path file = piece_file(folder, index);
    std::error_code missing;
    const auto size = fs::file_size(file, missing);
    if (missing) continue;
    const auto it = sizes->find(index);
    if (it != sizes->end() && it->second == size) {
      // Filled before the store is handed out, hence without the lock. record() does not add to
      // this map, so it stays what was found at opening.
      store->stored_[index] = size;
    } else {
      // Stored by a run that ended before it recorded it: its bytes are not trusted.
      std::error_code ignored;
      fs::remove(file, ignored);
    }
  }
  return store;
}

void Store::record(std::size_t index, std::uint64_t size) {
  std::lock_guard guard(lock_);
  // One write per line: a crash cuts at most the last line short.
  const std::string line = std::to_string(index) + ' ' + std::to_string(size) + '\n';
  if (auto out = kiln_os::open_own(folder_ / kManifest, O_WRONLY | O_CREAT | O_APPEND))
    (void)!::write(out->get(), line.data(), line.size());
}

}  // namespace jvr_tools::pieces
