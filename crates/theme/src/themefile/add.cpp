// Adding a theme file: a checked copy in the themes folder under an id no other theme holds.
#include <array>
#include <cerrno>
#include <system_error>

#include "kiln_atomic/atomic_write.hpp"
#include "kiln_os/regular_file.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/utf8.hpp"
#include "skerrydownloadmanager/theme/schemes.hpp"
#include "skerrydownloadmanager/theme/themefile.hpp"

namespace skerrydownloadmanager::themefile {
namespace {

constexpr std::array<std::string_view, 4> kAddedKinds = {"toml", "json", "yaml", "yml"};

std::string path_text(const fs::path& p) {
  return p.string();
}

std::string error_text(const fs::path& p, const std::error_code& ec) {
  return path_text(p) + ": " + ec.message();
}

// The system's own text for its errors, the refusal's for what is no file ("a FIFO, not a
// file").
std::string error_text(const fs::path& p, const kiln_os::IoError& error) {
  return error.os_code() != 0 ? error_text(p, error.code) : path_text(p) + ": " + error.message;
}

// A theme is a few kilobytes; a FIFO or a device picked or found instead is refused, and the
// refusal says what it is ("a FIFO, not a file").
kiln_os::IoResult<std::string> bytes_of(const fs::path& p) {
  return kiln_os::read_regular(p, kiln_os::bound::kRecord);
}

bool reserved_id(std::string_view id) {
  return palette::builtin(id) != nullptr || id == "pywal" || id == "native";
}

// Something of the folder already goes by the id, as a folder, a bare name or a theme file.
bool taken(const fs::path& folder, const std::string& id) {
  std::error_code ec;
  if (fs::exists(folder / id, ec)) return true;
  for (std::string_view kind : kAddedKinds)
    if (fs::exists(folder / (id + "." + std::string(kind)), ec)) return true;
  return false;
}

std::string base_name(const fs::path& path, std::string_view kind, const std::string& text) {
  std::string base;
  bool named_by_key = false;
  if (kind == "json") {
    const nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    if (!value.is_discarded() && schemes::is_pywal(value)) {
      named_by_key = true;
      const auto name = value.find("name");
      if (name != value.end() && name->is_string()) base = name_stem(name->get<std::string>());
    }
  }
  if (!named_by_key) {
    const std::string stem = path.stem().string();
    if (kiln_text::valid_utf8(stem)) base = name_stem(stem);
  }
  return base.empty() ? std::string("theme") : base;
}

}  // namespace

std::expected<std::string, std::string> add(const fs::path& path) {
  const auto folder = dir();
  if (!folder) return std::unexpected(std::string("JVR has no data folder"));
  return add_in(*folder, path);
}

std::expected<std::string, std::string> add_in(const fs::path& folder, const fs::path& path) {
  const std::string ext = path.extension().string();
  const std::string kind =
      ext.size() > 1 && kiln_text::valid_utf8(ext) ? kiln_text::ascii_lower(ext.substr(1)) : "";
  if (std::ranges::find(kAddedKinds, kind) == kAddedKinds.end())
    return std::unexpected(path_text(path) + ": not a theme file (.toml, .json, .yaml, .yml)");
  const auto bytes = bytes_of(path);
  if (!bytes) return std::unexpected(error_text(path, bytes.error()));
  const std::string text = kiln_text::lossy_utf8(*bytes);
  if (auto value = read_value(path, text); !value) return std::unexpected(value.error());
  const std::string base = base_name(path, kind, text);

  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(error_text(folder, ec));
  std::string id = base;
  for (int n = 1;; id = base + "-" + std::to_string(++n)) {
    if (reserved_id(id)) continue;
    // The same file added again is the theme it became the first time.
    if (const auto there = bytes_of(folder / (id + "." + kind)); there && *there == *bytes)
      return id;
    if (!taken(folder, id)) break;
  }
  const fs::path target = folder / (id + "." + kind);
  if (auto written = kiln_atomic::atomic_write(target, *bytes); !written)
    return std::unexpected(error_text(target, written.error().code));
  std::optional<Followed> follow;
  if (auto loaded = load_in(folder, id, 0, follow); !loaded) {
    fs::remove(target, ec);
    return std::unexpected(loaded.error());
  }
  return id;
}

}  // namespace skerrydownloadmanager::themefile
