#include "sym_file.hpp"

#include <charconv>
#include <fstream>
#include <sstream>

namespace jvr_crash::symbols {
namespace {

std::optional<std::uint64_t> number(std::string_view text, int base) {
  std::uint64_t v = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v, base);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return v;
}

// The words of a line, the last `rest` taking what is left (names hold spaces).
std::vector<std::string_view> words(std::string_view line, std::size_t count) {
  std::vector<std::string_view> out;
  while (!line.empty() && out.size() + 1 < count) {
    const auto space = line.find(' ');
    out.push_back(line.substr(0, space));
    if (space == std::string_view::npos) return out;
    line.remove_prefix(space + 1);
  }
  if (!line.empty()) out.push_back(line);
  return out;
}

template <typename Map>
auto covering(const Map& map, std::uint64_t offset) {
  auto it = map.upper_bound(offset);
  if (it == map.begin()) return map.end();
  --it;
  return it;
}

}  // namespace

std::optional<SymFile> SymFile::read(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::string text;
  if (!std::getline(in, text) || !text.starts_with("MODULE ")) return std::nullopt;
  SymFile sym;
  Func* func = nullptr;
  while (std::getline(in, text)) {
    std::string_view line = text;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with("FILE ")) {
      const auto w = words(line.substr(5), 2);
      if (w.size() == 2)
        if (const auto n = number(w[0], 10)) sym.files_[static_cast<std::uint32_t>(*n)] = w[1];
      func = nullptr;
    } else if (line.starts_with("FUNC ")) {
      line.remove_prefix(5);
      if (line.starts_with("m ")) line.remove_prefix(2);
      const auto w = words(line, 4);
      func = nullptr;
      if (w.size() < 4) continue;
      const auto address = number(w[0], 16);
      const auto size = number(w[1], 16);
      if (!address || !size) continue;
      func = &(sym.funcs_[*address] = Func{*size, std::string(w[3]), {}});
    } else if (line.starts_with("PUBLIC ")) {
      line.remove_prefix(7);
      if (line.starts_with("m ")) line.remove_prefix(2);
      const auto w = words(line, 3);
      if (w.size() == 3)
        if (const auto address = number(w[0], 16)) sym.publics_[*address] = w[2];
      func = nullptr;
    } else if (func && !line.empty() && std::isxdigit(static_cast<unsigned char>(line[0]))) {
      const auto w = words(line, 4);
      if (w.size() != 4) continue;
      const auto address = number(w[0], 16);
      const auto size = number(w[1], 16);
      const auto number_of_line = number(w[2], 10);
      const auto file = number(w[3], 10);
      if (address && size && number_of_line && file)
        func->lines[*address] = {*size, static_cast<std::uint32_t>(*number_of_line),
                                 static_cast<std::uint32_t>(*file)};
    } else {
      func = nullptr;
    }
  }
  return sym;
}

analyze::Named SymFile::name(std::uint64_t offset) const {
  analyze::Named out;
  if (const auto f = covering(funcs_, offset);
      f != funcs_.end() && offset - f->first < f->second.size) {
    out.function = f->second.name;
    if (const auto l = covering(f->second.lines, offset);
        l != f->second.lines.end() && offset - l->first < l->second.size) {
      out.line = l->second.line;
      if (const auto file = files_.find(l->second.file); file != files_.end())
        out.file = file->second;
    }
    return out;
  }
  // A public symbol covers up to the next one.
  if (const auto p = covering(publics_, offset); p != publics_.end()) out.function = p->second;
  return out;
}

std::optional<SymFile> find(const std::vector<std::filesystem::path>& folders,
                            const std::string& debug_file, const std::string& debug_id) {
  std::string stem = debug_file;
  if (stem.ends_with(".pdb")) stem.resize(stem.size() - 4);
  for (const auto& folder : folders)
    if (auto sym = SymFile::read(folder / debug_file / debug_id / (stem + ".sym"))) return sym;
  return std::nullopt;
}

}  // namespace jvr_crash::symbols
