#include "jvr_crash/symbols/sym_file.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <limits>

#include "kiln_os/regular_file.hpp"

namespace jvr_crash::symbols {
namespace {

// This program's largest module would make a symbol file of a few hundred megabytes (its line
// table alone holds some ten million rows); the minidump's own bound is the same.
constexpr std::size_t kMaxSymBytes = std::size_t{1} << 30;
// The longest record is a function's demangled name, a few kilobytes at worst.
constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;

kiln_os::IoError damaged(std::string why) {
  return kiln_os::IoError::with(std::make_error_code(std::errc::invalid_argument), std::move(why));
}

// The lines of a file read from its descriptor in blocks, within the bounds above: a symbol
// file is read once, line by line, and never held whole.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}

  // The next line without its line feed, valid until the next call; none at the end of the
  // file or when it cannot be read on (see `failure`).
  std::optional<std::string_view> next() {
    for (;;) {
      if (const auto feed = buffer_.find('\n', scanned_); feed != std::string::npos) {
        const std::string_view line(buffer_.data() + start_, feed - start_);
        start_ = scanned_ = feed + 1;
        return line;
      }
      scanned_ = buffer_.size();
      if (scanned_ - start_ > kMaxLineBytes) {
        failure_ = damaged("a line longer than " + kiln_os::size_text(kMaxLineBytes));
        return std::nullopt;
      }
      if (ended_) {
        if (start_ == buffer_.size()) return std::nullopt;
        const std::string_view rest(buffer_.data() + start_, buffer_.size() - start_);
        start_ = scanned_ = buffer_.size();
        return rest;
      }
      buffer_.erase(0, start_);
      scanned_ -= start_;
      start_ = 0;
      if (!fill()) return std::nullopt;
    }
  }

  const std::optional<kiln_os::IoError>& failure() const { return failure_; }

 private:
  bool fill() {
    constexpr std::size_t kBlock = 256 * 1024;
    const std::size_t had = buffer_.size();
    buffer_.resize(had + kBlock);
    ssize_t n = 0;
    do {
      n = ::read(fd_, buffer_.data() + had, kBlock);
    } while (n < 0 && errno == EINTR);
    const int error = errno;
    buffer_.resize(had + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    if (n < 0) {
      failure_ = kiln_os::IoError::from_errno(error);
      return false;
    }
    read_ += static_cast<std::size_t>(n);
    // It grew past the bound while it was read.
    if (read_ > kMaxSymBytes) {
      failure_ = kiln_os::IoError::with(std::make_error_code(std::errc::file_too_large),
                                        "larger than " + kiln_os::size_text(kMaxSymBytes));
      return false;
    }
    ended_ = n == 0;
    return true;
  }

  int fd_;
  std::string buffer_;
  std::size_t start_ = 0;    // where the next line begins
  std::size_t scanned_ = 0;  // how far the buffer is known to hold no line feed
  std::size_t read_ = 0;
  bool ended_ = false;
  std::optional<kiln_os::IoError> failure_;
};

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

kiln_os::IoResult<SymFile> SymFile::read(const std::filesystem::path& path) {
  // Whatever stands in the file's place (a FIFO, a device) is refused, not waited on or read
  // without end: the report is written without these names then.
  auto opened = kiln_os::open_regular(path);
  if (!opened) return std::unexpected(std::move(opened.error()));
  if (static_cast<std::uintmax_t>(opened->st.st_size) > kMaxSymBytes)
    return std::unexpected(
        kiln_os::IoError::with(std::make_error_code(std::errc::file_too_large),
                               "larger than " + kiln_os::size_text(kMaxSymBytes)));
  LineReader lines(opened->fd.get());
  const auto first = lines.next();
  if (!first || !first->starts_with("MODULE ")) {
    if (lines.failure()) return std::unexpected(*lines.failure());
    return std::unexpected(damaged("no symbol file: it does not begin with MODULE"));
  }
  SymFile sym;
  Func* func = nullptr;
  while (auto next = lines.next()) {
    std::string_view line = *next;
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
  if (lines.failure()) return std::unexpected(*lines.failure());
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

Found find(const std::vector<std::filesystem::path>& folders, const std::string& debug_file,
           const std::string& debug_id) {
  std::string stem = debug_file;
  if (stem.ends_with(".pdb")) stem.resize(stem.size() - 4);
  const std::filesystem::path in_store =
      std::filesystem::path(debug_file) / debug_id / (stem + ".sym");
  Found found;
  for (const auto& folder : folders) {
    auto sym = SymFile::read(folder / in_store);
    if (sym) {
      found.sym = std::move(*sym);
      break;
    }
    if (!sym.error().is(std::errc::no_such_file_or_directory) &&
        !sym.error().is(std::errc::not_a_directory))
      found.unread.push_back(in_store.string() + " (" + sym.error().message + ")");
  }
  return found;
}

}  // namespace jvr_crash::symbols
