/*
 * Decodes a minidump held whole in memory. `open` checks the signature, copies the stream
 * directory and builds one table of memory ranges. The accessors then find their stream by type in
 * that directory, check its size and read fields at fixed offsets, so a damaged stream is noticed
 * only when it is asked for. Text and debug records are reached through file offsets that are
 * checked against the file's length. The free functions at the end turn numeric platform,
 * processor and exception codes into text.
 */
#include "jvr_crash/analyze/minidump.hpp"

#include <array>
#include <csignal>

#include <fmt/format.h>

#include "jvr_crash/modules/mend.hpp"

namespace jvr_crash::analyze {
namespace {

constexpr std::uint32_t kSignature = 0x504D444D;  // "MDMP"
constexpr std::uint32_t kThreadList = 3;
constexpr std::uint32_t kModuleList = 4;
constexpr std::uint32_t kMemoryList = 5;
constexpr std::uint32_t kException = 6;
constexpr std::uint32_t kSystemInfo = 7;
constexpr std::uint32_t kMemory64List = 9;
constexpr std::uint32_t kThreadNames = 24;
constexpr std::uint32_t kLinuxMaps = 0x47670009;
constexpr std::uint32_t kRequested = 0x0CCA11ED;
constexpr std::uint32_t kFixedFileInfo = 0xFEEF04BD;
constexpr std::uint32_t kElfBuildId = 0x4270454C;  // "BpEL"
// Entry sizes as packed in the file. Fields are read by offset because 108 is no multiple of 8: a
// plain struct with 64-bit members would be padded to 112 and drift from the second entry on.
constexpr std::size_t kThreadEntry = 48;
constexpr std::size_t kModuleEntry = 108;

// The second test catches an offset so large that adding 2 wraps round to a small number.
std::optional<std::uint16_t> u16_at(std::span<const std::uint8_t> b, std::size_t at) {
  if (at + 2 > b.size() || at + 2 < at) return std::nullopt;
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// UTF-16 code units to UTF-8.
std::string utf8(std::span<const std::uint8_t> units) {
  // Units are read low byte first, and an odd byte at the end is dropped.
  std::string out;
  for (std::size_t i = 0; i + 1 < units.size(); i += 2) {
    std::uint32_t cp = static_cast<std::uint32_t>(units[i] | units[i + 1] << 8);
    if (cp >= 0xD800 && cp < 0xDC00 && i + 3 < units.size()) {
      const std::uint32_t low = static_cast<std::uint32_t>(units[i + 2] | units[i + 3] << 8);
      if (low >= 0xDC00 && low < 0xE000) {
        // Each half of a surrogate pair carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200
        // = 0x1F600. The extra step of 2 keeps the low half from being read again as a character.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | cp >> 6));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      // Four, six and six bits: 0x20AC becomes E2 82 AC.
      out.push_back(static_cast<char>(0xE0 | cp >> 12));
      out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | cp >> 18));
      out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// An ELF build id as Breakpad names it: its first 16 bytes as a GUID, then the age 0.
std::string breakpad_id(std::span<const std::uint8_t> id) {
  // An id shorter than 16 bytes is padded with zeros, and bytes past the sixteenth are ignored.
  std::array<std::uint8_t, 16> g{};
  for (std::size_t i = 0; i < g.size() && i < id.size(); ++i)
    g[i] = id[i];
  std::string out;
  // A GUID starts with one 32-bit and two 16-bit little-endian numbers, so those bytes are printed
  // in reverse: 01 02 03 04 05 06 07 08 comes out as 0403020106050807. The last eight bytes keep
  // their order.
  for (const std::size_t i : {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15})
    out += fmt::format("{:02X}", g[i]);
  return out + "0";
}

// The numbers are matched against the signal constants of the platform this is built for. An empty
// result tells `reason_text` to print the bare number instead.
std::string_view signal_name(std::uint32_t signal) {
  switch (signal) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGFPE:
      return "SIGFPE";
    case SIGILL:
      return "SIGILL";
    case SIGABRT:
      return "SIGABRT";
    case SIGTRAP:
      return "SIGTRAP";
    case SIGSYS:
      return "SIGSYS";
    case SIGUSR2:
      return "SIGUSR2";
    default:
      return {};
  }
}

// The general codes are tested first because they can come with any signal and lie outside the
// per-signal tables. Signals without a table, such as SIGABRT, get a name only from these.
std::string_view code_name(std::uint32_t signal, std::int32_t code) {
  if (code == 0) return "SI_USER";
  if (code == -6) return "SI_TKILL";
  if (code == -1) return "SI_QUEUE";
  if (code == 0x80) return "SI_KERNEL";
  static constexpr std::array<std::string_view, 3> segv{"SEGV_MAPERR", "SEGV_ACCERR",
                                                        "SEGV_BNDERR"};
  static constexpr std::array<std::string_view, 3> bus{"BUS_ADRALN", "BUS_ADRERR", "BUS_OBJERR"};
  static constexpr std::array<std::string_view, 8> fpe{"FPE_INTDIV", "FPE_INTOVF", "FPE_FLTDIV",
                                                       "FPE_FLTOVF", "FPE_FLTUND", "FPE_FLTRES",
                                                       "FPE_FLTINV", "FPE_FLTSUB"};
  static constexpr std::array<std::string_view, 8> ill{"ILL_ILLOPC", "ILL_ILLOPN", "ILL_ILLADR",
                                                       "ILL_ILLTRP", "ILL_PRVOPC", "ILL_PRVREG",
                                                       "ILL_COPROC", "ILL_BADSTK"};
  // Codes start at 1 and the arrays at 0, so SIGSEGV with code 2 picks `segv[1]`, SEGV_ACCERR.
  // Testing for at least 1 first keeps a negative code from becoming a huge index in the cast.
  const auto pick = [code](std::span<const std::string_view> names) -> std::string_view {
    return code >= 1 && static_cast<std::size_t>(code) <= names.size()
               ? names[static_cast<std::size_t>(code) - 1]
               : std::string_view{};
  };
  switch (signal) {
    case SIGSEGV:
      return pick(segv);
    case SIGBUS:
      return pick(bus);
    case SIGFPE:
      return pick(fpe);
    case SIGILL:
      return pick(ill);
    default:
      return {};
  }
}

}  // namespace

// Only a wrong signature or a directory outside the file fails here; a memory list that breaks off
// just yields fewer ranges.
std::expected<Minidump, std::string> Minidump::open(std::vector<std::uint8_t> bytes) {
  Minidump dump(std::move(bytes));
  // The parameter has been moved from, so all reads go through the dump's own copy.
  const auto& b = dump.bytes_;
  const auto signature = modules::u32_at(b, 0);
  if (!signature || *signature != kSignature) return std::unexpected("not a minidump");
  const auto count = modules::u32_at(b, 8);
  const auto directory = modules::u32_at(b, 12);
  // The sum is done in 64 bits: a count of 0x40000000 times 12 would wrap to 0 in 32 bits and
  // pass. This check is what allows the loop below to dereference its reads untested.
  if (!count || !directory || std::uint64_t{*directory} + std::uint64_t{*count} * 12 > b.size())
    return std::unexpected("the minidump's stream directory lies outside the file");
  for (std::uint32_t i = 0; i < *count; ++i) {
    const std::size_t at = *directory + std::size_t{i} * 12;
    dump.directory_.push_back({*modules::u32_at(b, at),
                               Location{*modules::u32_at(b, at + 4), *modules::u32_at(b, at + 8)}});
  }
  // Each 16-byte entry holds a start address, a 32-bit size and its own file offset. Reading stops
  // at the first entry that runs past the end of the file.
  if (const auto list = dump.stream(kMemoryList)) {
    const std::uint32_t n = modules::u32_at(b, list->rva).value_or(0);
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::size_t at = list->rva + 4 + std::size_t{i} * 16;
      const auto start = modules::u64_at(b, at);
      const auto size = modules::u32_at(b, at + 8);
      const auto rva = modules::u32_at(b, at + 12);
      if (!start || !size || !rva) break;
      dump.ranges_.push_back({*start, *size, *rva});
    }
  }
  // Here the ranges' bytes lie back to back from one base offset, so each position is the base
  // plus all sizes before it. With base 0x1000 and sizes 0x200 and 0x300, the ranges start at
  // 0x1000 and 0x1200. Entries must therefore be taken in order, with none skipped.
  if (const auto list = dump.stream(kMemory64List)) {
    const std::uint64_t n = modules::u64_at(b, list->rva).value_or(0);
    std::uint64_t rva = modules::u64_at(b, list->rva + 8).value_or(0);
    for (std::uint64_t i = 0; i < n; ++i) {
      const std::size_t at = list->rva + 16 + i * 16;
      const auto start = modules::u64_at(b, at);
      const auto size = modules::u64_at(b, at + 8);
      if (!start || !size) break;
      dump.ranges_.push_back({*start, *size, rva});
      rva += *size;
    }
  }
  return dump;
}

// The first entry of the type that lies wholly within the file wins; one that reaches past the end
// is passed over, so callers see it as absent. They rely on this and check their fields only
// against the stream's size.
std::optional<Location> Minidump::stream(std::uint32_t type) const {
  for (const auto& [t, where] : directory_)
    if (t == type && std::uint64_t{where.rva} + where.size <= bytes_.size()) return where;
  return std::nullopt;
}

// The span points into the dump's own bytes and is valid only as long as they are. A location of
// size zero within the file gives an empty span, not a failure.
std::optional<std::span<const std::uint8_t>> Minidump::at(Location where) const {
  if (std::uint64_t{where.rva} + where.size > bytes_.size()) return std::nullopt;
  return std::span(bytes_).subspan(where.rva, where.size);
}

// The length before the text counts bytes, not characters: "ab" is stored with length 4.
std::optional<std::string> Minidump::string_at(std::uint64_t rva) const {
  const auto length = modules::u32_at(bytes_, rva);
  if (!length || rva + 4 + *length > bytes_.size()) return std::nullopt;
  return utf8(std::span(bytes_).subspan(rva + 4, *length));
}

// The request must fit inside a single range; one that straddles two adjoining ranges finds
// nothing. Ranges are tried in the order `open` added them, and the first that covers the request
// decides, even if its bytes turn out to lie past the end of the file.
std::optional<std::span<const std::uint8_t>> Minidump::memory(std::uint64_t address,
                                                              std::size_t size) const {
  for (const Range& r : ranges_) {
    // Comparing by subtraction avoids overflow at the top of the address space. For a range at
    // 0x1000 of size 0x100, 8 bytes at 0x10F8 just fit, while at 0x10F9 only 7 remain.
    if (address < r.start || address - r.start > r.size || size > r.size - (address - r.start))
      continue;
    const std::uint64_t from = r.rva + (address - r.start);
    if (from + size > bytes_.size()) return std::nullopt;
    return std::span(bytes_).subspan(from, size);
  }
  return std::nullopt;
}

std::expected<std::vector<DumpThread>, std::string> Minidump::threads() const {
  const auto list = stream(kThreadList);
  if (!list) return std::unexpected("the minidump has no thread list");
  const std::uint32_t n = modules::u32_at(bytes_, list->rva).value_or(0);
  // The count takes 4 bytes, so two threads need 100. Together with the bounds check in `stream`,
  // this makes every fixed-offset read in the loop succeed.
  if (std::uint64_t{n} * kThreadEntry + 4 > list->size)
    return std::unexpected("the minidump's thread list is cut short");
  std::vector<DumpThread> out;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::size_t t = list->rva + 4 + std::size_t{i} * kThreadEntry;
    // After the id, the fields up to offset 24 are skipped; then come the stack's start address,
    // the stack's size and file offset, and the same pair for the register context.
    out.push_back({*modules::u32_at(bytes_, t),
                   *modules::u64_at(bytes_, t + 24),
                   {*modules::u32_at(bytes_, t + 32), *modules::u32_at(bytes_, t + 36)},
                   {*modules::u32_at(bytes_, t + 40), *modules::u32_at(bytes_, t + 44)}});
  }
  return out;
}

// A missing or short list is an error, but an unreadable path, version or debug record only leaves
// that field of the module empty.
std::expected<std::vector<DumpModule>, std::string> Minidump::modules() const {
  const auto list = stream(kModuleList);
  if (!list) return std::unexpected("the minidump has no module list");
  const std::uint32_t n = modules::u32_at(bytes_, list->rva).value_or(0);
  if (std::uint64_t{n} * kModuleEntry + 4 > list->size)
    return std::unexpected("the minidump's module list is cut short");
  std::vector<DumpModule> out;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::size_t m = list->rva + 4 + std::size_t{i} * kModuleEntry;
    DumpModule module;
    module.base = *modules::u64_at(bytes_, m);
    module.size = *modules::u32_at(bytes_, m + 8);
    module.path = string_at(*modules::u32_at(bytes_, m + 20)).value_or("");
    // The version block counts only if it carries its own signature; otherwise the version stays
    // unset.
    if (modules::u32_at(bytes_, m + 24) == kFixedFileInfo) {
      const std::uint32_t ms = *modules::u32_at(bytes_, m + 32);
      const std::uint32_t ls = *modules::u32_at(bytes_, m + 36);
      module.version = fmt::format("{}.{}.{}.{}", ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF);
    }
    const Location cv{*modules::u32_at(bytes_, m + 76), *modules::u32_at(bytes_, m + 80)};
    // More than 4 bytes means at least one byte of id follows the signature.
    if (const auto record = at(cv);
        record && record->size() > 4 && modules::u32_at(*record, 0) == kElfBuildId) {
      module.debug_id = breakpad_id(record->subspan(4));
      // The whole id is kept here, since `debug_id` carries no more than its first 16 bytes.
      module.build_id.assign(record->begin() + 4, record->end());
    }
    out.push_back(std::move(module));
  }
  return out;
}

std::expected<DumpSystem, std::string> Minidump::system() const {
  const auto where = stream(kSystemInfo);
  // The size check covers all the fixed-offset reads below, the last of which ends at byte 48.
  if (!where || where->size < 56) return std::unexpected("the minidump has no system information");
  const std::size_t s = where->rva;
  DumpSystem out;
  out.arch = *u16_at(bytes_, s);
  out.cpu_count = bytes_[s + 6];
  out.platform = *modules::u32_at(bytes_, s + 20);
  const std::string csd = string_at(*modules::u32_at(bytes_, s + 24)).value_or("");
  out.os_version = fmt::format("{}.{}.{}", *modules::u32_at(bytes_, s + 8),
                               *modules::u32_at(bytes_, s + 12), *modules::u32_at(bytes_, s + 16));
  if (!csd.empty()) out.os_version += " " + csd;
  std::string vendor;
  // The vendor text fills exactly 12 bytes and need not end in a zero, so it is read by length and
  // zero bytes are dropped.
  for (std::size_t i = 0; i < 12; ++i)
    if (bytes_[s + 32 + i] != 0) vendor.push_back(static_cast<char>(bytes_[s + 32 + i]));
  // Family, model and stepping are the low three hex digits: 0x6A9 reads as family 6, model 10,
  // stepping 9.
  const std::uint32_t version = *modules::u32_at(bytes_, s + 44);
  out.cpu_info = fmt::format("{} family {} model {} stepping {}", vendor, version >> 8 & 0xF,
                             version >> 4 & 0xF, version & 0xF);
  return out;
}

// There are three outcomes: a dump without an exception stream is a success with an empty
// optional, a short stream is an error, and otherwise the record is returned.
std::expected<std::optional<DumpException>, std::string> Minidump::exception() const {
  const auto where = stream(kException);
  if (!where) return std::optional<DumpException>{};
  // 168 bytes are an 8-byte head, the 152-byte exception record and the 8-byte location of the
  // context, which is read last at 160.
  if (where->size < 168) return std::unexpected("the minidump's exception stream is cut short");
  const std::size_t e = where->rva;
  return DumpException{*modules::u32_at(bytes_, e),
                       *modules::u32_at(bytes_, e + 8),
                       *modules::u32_at(bytes_, e + 12),
                       *modules::u64_at(bytes_, e + 24),
                       {*modules::u32_at(bytes_, e + 160), *modules::u32_at(bytes_, e + 164)}};
}

std::vector<std::pair<std::uint32_t, std::string>> Minidump::thread_names() const {
  std::vector<std::pair<std::uint32_t, std::string>> out;
  const auto where = stream(kThreadNames);
  if (!where) return out;
  const std::uint32_t n = modules::u32_at(bytes_, where->rva).value_or(0);
  // A cut list gives the names that fit instead of an error: a stream of 30 bytes holds two
  // 12-byte entries after its count. A name that can't be read becomes an empty string.
  for (std::uint32_t i = 0; i < n && 4 + std::uint64_t{i + 1} * 12 <= where->size; ++i) {
    const std::size_t t = where->rva + 4 + std::size_t{i} * 12;
    out.emplace_back(*modules::u32_at(bytes_, t),
                     string_at(*modules::u64_at(bytes_, t + 4)).value_or(""));
  }
  return out;
}

std::string Minidump::maps() const {
  const auto where = stream(kLinuxMaps);
  if (!where) return {};
  // `stream` has already checked these bounds, so the result can be dereferenced.
  const auto bytes = *at(*where);
  return std::string(bytes.begin(), bytes.end());
}

// Values from 0x8101 up are Breakpad's additions to the Windows platform numbers.
std::string_view os_name(std::uint32_t platform) {
  switch (platform) {
    case 1:
    case 2:
      return "windows";
    case 0x8101:
      return "mac";
    case 0x8102:
      return "ios";
    case 0x8201:
      return "linux";
    case 0x8202:
      return "solaris";
    case 0x8203:
      return "android";
    case 0x8204:
      return "ps3";
    case 0x8205:
      return "nacl";
    default:
      return "unknown";
  }
}

// Two values mean arm64: 12 is the Windows number and 0x8003 is Breakpad's own.
std::string_view cpu_name(std::uint16_t arch) {
  switch (arch) {
    case 0:
      return "x86";
    case 9:
      return "amd64";
    case 3:
      return "ppc";
    case 0x8002:
      return "ppc64";
    case 0x8001:
      return "sparc";
    case 5:
      return "arm";
    case 12:
    case 0x8003:
      return "arm64";
    case 1:
      return "mips";
    case 0x8004:
      return "mips64";
    default:
      return "unknown";
  }
}

std::string reason_text(const DumpException& exception) {
  // This code is no signal number, so it is tested before the lookup. `is_requested` searches the
  // finished text for "simulated" or the hex digits, so the wording here must keep matching its
  // marks.
  if (exception.code == kRequested) return fmt::format("simulated exception {:#010x}", kRequested);
  const std::string_view name = signal_name(exception.code);
  if (name.empty()) return fmt::format("signal {}", exception.code);
  // The flags hold the signal's code as unsigned; the cast restores its sign, so 0xFFFFFFFA
  // becomes -6 and SIGABRT reads "SIGABRT /SI_TKILL".
  const std::string_view code =
      code_name(exception.code, static_cast<std::int32_t>(exception.flags));
  return code.empty() ? std::string(name) : fmt::format("{} /{}", name, code);
}

}  // namespace jvr_crash::analyze
