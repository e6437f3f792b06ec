#include "store.hpp"

#include <charconv>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "jvr_tools/pieces.hpp"
#include "kiln_atomic/atomic_write.hpp"
#include "kiln_os/io_error.hpp"

namespace jvr_tools::pieces {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kManifest = "manifest";
constexpr std::string_view kFirstLine = "skerry pieces 1";

std::string header_of(const std::string& stream, std::size_t count) {
  std::string one_line = stream;
  for (char& c : one_line)
    if (c == '\n' || c == '\r') c = ' ';
  return std::string(kFirstLine) + "\n" + std::to_string(count) + "\n" + one_line + "\n";
}

std::optional<std::uint64_t> number(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The recorded sizes, or none when the manifest is missing or names another stream or list.
std::optional<std::map<std::size_t, std::uint64_t>> recorded(const fs::path& manifest,
                                                             const std::string& header) {
  std::ifstream in(manifest, std::ios::binary);
  if (!in) return std::nullopt;
  std::string head(header.size(), '\0');
  if (!in.read(head.data(), static_cast<std::streamsize>(head.size())) || head != header)
    return std::nullopt;
  std::map<std::size_t, std::uint64_t> sizes;
  std::string line;
  // A line cut short by a crash has no line feed and is left out.
  while (std::getline(in, line) && !in.eof()) {
    const auto space = line.find(' ');
    if (space == std::string::npos) continue;
    const auto index = number(std::string_view(line).substr(0, space));
    const auto size = number(std::string_view(line).substr(space + 1));
    if (index && size) sizes[*index] = *size;
  }
  return sizes;
}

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
  std::ofstream out(folder_ / kManifest, std::ios::binary | std::ios::app);
  out << index << ' ' << size << '\n';
}

}  // namespace jvr_tools::pieces
