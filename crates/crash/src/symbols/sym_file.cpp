#include "jvr_crash/symbols/sym_file.hpp"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <limits>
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
    } else if (line.starts_with("INLINE_ORIGIN ")) {
      // "INLINE_ORIGIN id name", or the older "INLINE_ORIGIN id file name".
      auto w = words(line.substr(14), 2);
      if (w.size() == 2) {
        const auto id = number(w[0], 10);
        if (const auto older = words(w[1], 2); older.size() == 2 && number(older[0], 10))
          w[1] = older[1];
        if (id) sym.origins_[static_cast<std::uint32_t>(*id)] = w[1];
      }
      func = nullptr;
    } else if (line.starts_with("INLINE ")) {
      if (!func) continue;
      const auto w = words(line.substr(7), std::numeric_limits<std::size_t>::max());
      if (w.size() < 6 || w.size() % 2 != 0) continue;
      std::vector<std::uint64_t> n;
      for (std::size_t i = 0; i < w.size(); ++i)
        if (const auto v = number(w[i], i < 4 ? 10 : 16)) n.push_back(*v);
      if (n.size() != w.size()) continue;
      Inline in{static_cast<std::uint32_t>(n[0]),
                static_cast<std::uint32_t>(n[1]),
                static_cast<std::uint32_t>(n[2]),
                static_cast<std::uint32_t>(n[3]),
                {}};
      for (std::size_t i = 4; i + 1 < n.size(); i += 2)
        in.ranges.emplace_back(n[i], n[i + 1]);
      func->inlines.push_back(std::move(in));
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

std::optional<std::string> SymFile::file(std::uint32_t id) const {
  if (const auto it = files_.find(id); it != files_.end()) return it->second;
  return std::nullopt;
}

Lookup SymFile::look_up(std::uint64_t offset) const {
  Lookup out;
  if (const auto f = covering(funcs_, offset);
      f != funcs_.end() && offset - f->first < f->second.size) {
    const Func& func = f->second;
    // The innermost place: the line record, which speaks of the deepest inlined call.
    analyze::Named place;
    if (const auto l = covering(func.lines, offset);
        l != func.lines.end() && offset - l->first < l->second.size) {
      place.line = l->second.line;
      place.file = file(l->second.file);
    }
    // The chain of inlined calls covering the address, outermost first.
    std::vector<const Inline*> chain;
    for (bool found = true; found;) {
      found = false;
      for (const Inline& in : func.inlines) {
        if (in.depth != chain.size()) continue;
        const auto covers = [&](const auto& r) {
          return offset >= r.first && offset - r.first < r.second;
        };
        if (std::ranges::any_of(in.ranges, covers)) {
          chain.push_back(&in);
          found = true;
          break;
        }
      }
    }
    // Each frame sits at the call of the one inlined into it; the innermost at the line record.
    for (std::size_t i = chain.size(); i-- > 0;) {
      const auto origin = origins_.find(chain[i]->origin);
      out.inlines.push_back(
          {origin != origins_.end() ? origin->second : std::string("?"), place.file, place.line});
      place = {std::nullopt, file(chain[i]->call_file), chain[i]->call_line};
    }
    out.named = {func.name, place.file, place.line};
    return out;
  }
  // A public symbol covers up to the next one.
  if (const auto p = covering(publics_, offset); p != publics_.end())
    out.named.function = p->second;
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
