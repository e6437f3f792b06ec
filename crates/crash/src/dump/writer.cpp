/*
 * Writes a minidump of another, running Linux x86-64 process. write_minidump stops the target's
 * threads with ptrace, gathers registers, stacks, mappings and /proc texts while they stand still,
 * and lets them go before it builds the file. The dump grows in memory in an Out: header, an empty
 * directory, then the data, with lists placed after what they point at. The directory is filled in
 * last and the whole buffer goes to the descriptor in one pass. The vectors for tasks, names,
 * stacks and contexts run in parallel, so index i means the same thread in each.
 */
#include "jvr_crash/dump/writer.hpp"

#include <cpuid.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "kiln_os/io_error.hpp"
#include "kiln_os/regular_file.hpp"
#include "kiln_os/unique_fd.hpp"

namespace jvr_crash::dump {
namespace {

constexpr std::uint32_t kSignature = 0x504D444D;  // "MDMP"
constexpr std::uint32_t kVersion = 0xA793;
constexpr std::uint32_t kContextFull = 0x0010000F;  // AMD64: control, integer, segments, floats
constexpr std::uint16_t kAmd64 = 9;
constexpr std::uint32_t kLinuxPlatform = 0x8201;
// The x86-64 System V ABI lets a function use this many bytes below the stack pointer without
// moving it, so live data may lie there.
constexpr std::uint64_t kRedZone = 128;
// Taken on both sides of an address, so a range spans 1024 bytes at most.
constexpr std::uint64_t kAroundFault = 512;
// Must equal the number of streams that write_minidump pushes: it sizes the directory, which is
// reserved before the streams are known.
constexpr std::size_t kStreams = 11;

// The dump as it is built, little-endian, positions as offsets from its start.
class Out {
 public:
  std::uint32_t here() const { return static_cast<std::uint32_t>(bytes_.size()); }
  void u8(std::uint8_t v) { bytes_.push_back(v); }
  void u16(std::uint16_t v) {
    for (int i = 0; i < 2; ++i)
      u8(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      u8(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void u64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i)
      u8(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  // Copies bytes as they lie in memory, with no change of byte order.
  void raw(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
  }
  void zeros(std::size_t n) { bytes_.resize(bytes_.size() + n, 0); }
  // Pads with zeros: from 13 bytes, align(4) goes to 16; from 16 it adds nothing.
  void align(std::size_t to) {
    while (bytes_.size() % to != 0)
      u8(0);
  }
  // Overwrites four bytes that must already exist; used for values known only after later data was
  // written.
  void put32(std::uint32_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      bytes_[at + static_cast<std::uint32_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  // A MINIDUMP_STRING: its length in bytes, the UTF-16 text and a terminating zero.
  std::uint32_t string(std::string_view text) {
    align(4);
    const std::uint32_t at = here();
    std::vector<std::uint16_t> units;
    // Decodes UTF-8 by the lead byte. E2 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC. A lead byte
    // with too few bytes after it is taken alone as its own value, so the loop always moves on and
    // never reads past the text.
    for (std::size_t i = 0; i < text.size();) {
      const auto c = static_cast<unsigned char>(text[i]);
      std::uint32_t cp = c;
      std::size_t len = 1;
      if (c >= 0xF0 && i + 3 < text.size()) {
        cp = (c & 0x07u) << 18 | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 12 |
             (static_cast<unsigned char>(text[i + 2]) & 0x3Fu) << 6 |
             (static_cast<unsigned char>(text[i + 3]) & 0x3Fu);
        len = 4;
      } else if (c >= 0xE0 && i + 2 < text.size()) {
        cp = (c & 0x0Fu) << 12 | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6 |
             (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
        len = 3;
      } else if (c >= 0xC0 && i + 1 < text.size()) {
        cp = (c & 0x1Fu) << 6 | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
        len = 2;
      }
      // Code points above 16 bits need a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which
      // gives D83D and DE00.
      if (cp >= 0x10000) {
        cp -= 0x10000;
        units.push_back(static_cast<std::uint16_t>(0xD800 + (cp >> 10)));
        units.push_back(static_cast<std::uint16_t>(0xDC00 + (cp & 0x3FF)));
      } else {
        units.push_back(static_cast<std::uint16_t>(cp));
      }
      i += len;
    }
    // The length leaves out the terminator: "main" stores 8, though ten bytes of text follow.
    u32(static_cast<std::uint32_t>(units.size() * 2));
    for (const std::uint16_t unit : units)
      u16(unit);
    u16(0);
    return at;
  }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// A block's place in the dump: its length, and its offset from the dump's start.
struct Location {
  std::uint32_t size = 0;
  std::uint32_t rva = 0;
};

// One line of /proc/<pid>/maps. The end address is exclusive.
struct Mapped {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  bool readable = false;
  bool executable = false;
  std::uint64_t offset = 0;
  std::string path;
};

// A stopped thread. Registers that could not be read stay zero, which later leaves the thread
// without a stack unless saved ones replace them.
struct Task {
  std::uint32_t tid = 0;
  user_regs_struct regs{};
  user_fpregs_struct fp{};
  bool seized = false;
};

// Memory copied from the target. It may be shorter than asked for; its place in the dump is set
// only when the bytes are written out.
struct Range {
  std::uint64_t start = 0;
  std::vector<std::uint8_t> bytes;
  Location at;
};

std::string read_whole(const std::filesystem::path& path) {
  auto opened = kiln_os::open_regular(path);
  std::string text;
  if (!opened) return text;
  const kiln_os::UniqueFd fd = std::move(opened->fd);
  char buffer[16 * 1024];
  // Reads to the end instead of asking for the size first, because /proc files report none. A
  // failed read keeps what came before it.
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

std::uint64_t hex(std::string_view text) {
  // Stays 0 when the text does not begin with a hex digit or the number does not fit.
  std::uint64_t v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v, 16);
  return v;
}

std::vector<Mapped> mappings(std::string_view maps) {
  std::vector<Mapped> out;
  while (!maps.empty()) {
    const auto eol = maps.find('\n');
    std::string_view line = maps.substr(0, eol);
    maps = eol == std::string_view::npos ? std::string_view{} : maps.substr(eol + 1);
    // start-end perms offset dev inode path
    std::string_view fields[5];
    std::size_t pos = 0;
    bool whole = true;
    for (auto& field : fields) {
      while (pos < line.size() && line[pos] == ' ')
        ++pos;
      const auto next = line.find(' ', pos);
      // Each of the five fields must have a space after it; a line that ends sooner is skipped.
      if (next == std::string_view::npos) {
        whole = false;
        break;
      }
      field = line.substr(pos, next - pos);
      pos = next;
    }
    if (!whole) continue;
    while (pos < line.size() && line[pos] == ' ')
      ++pos;
    const auto dash = fields[0].find('-');
    if (dash == std::string_view::npos) continue;
    Mapped m;
    m.start = hex(fields[0].substr(0, dash));
    m.end = hex(fields[0].substr(dash + 1));
    m.readable = !fields[1].empty() && fields[1][0] == 'r';
    m.executable = fields[1].size() > 2 && fields[1][2] == 'x';
    m.offset = hex(fields[2]);
    // The path is the rest of the line, so spaces within it survive. It is empty for anonymous
    // memory.
    m.path = std::string(line.substr(pos));
    out.push_back(std::move(m));
  }
  return out;
}

// The pointer points into the given vector and holds only as long as that does. An address equal
// to a mapping's end is outside it.
const Mapped* mapping_of(const std::vector<Mapped>& maps, std::uint64_t address) {
  for (const Mapped& m : maps)
    if (address >= m.start && address < m.end) return &m;
  return nullptr;
}

std::vector<std::uint8_t> read_memory(int mem, std::uint64_t start, std::uint64_t size) {
  std::vector<std::uint8_t> bytes(size);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n =
        ::pread(mem, bytes.data() + done, size - done, static_cast<off_t>(start + done));
    if (n < 0 && errno == EINTR) continue;
    // An unreadable page ends the copy, and the caller gets the part before it. Callers that need
    // a full block compare the size.
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

std::vector<std::uint32_t> task_ids(std::uint32_t pid) {
  std::vector<std::uint32_t> ids;
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    const std::string name = entry.path().filename().string();
    std::uint32_t tid = 0;
    // Leaves out entries whose names do not start with a number. A process that is gone gives an
    // empty list.
    if (std::from_chars(name.data(), name.data() + name.size(), tid).ec == std::errc{})
      ids.push_back(tid);
  }
  std::ranges::sort(ids);
  return ids;
}

// Every thread stopped: seized and interrupted, then waited for. Threads that end meanwhile are
// left out; a refusal is the dump's failure.
std::expected<std::vector<Task>, std::string> stop_all(std::uint32_t pid) {
  std::vector<Task> tasks;
  std::set<std::uint32_t> seen;
  // A thread still running can start another after the listing was made, so passes repeat until
  // one finds no new id. With threads 10 and 11, where 11 starts 12 during the first pass, the
  // second pass stops 12 and the third finds nothing new.
  for (bool more = true; more;) {
    more = false;
    for (const std::uint32_t tid : task_ids(pid)) {
      // Ids go in before the seize, so a thread that ended is not tried again.
      if (!seen.insert(tid).second) continue;
      more = true;
      Task task;
      task.tid = tid;
      if (::ptrace(PTRACE_SEIZE, tid, nullptr, nullptr) != 0) {
        if (errno == ESRCH) continue;
        // Kept before the detach calls, which may overwrite errno.
        const int error = errno;
        for (const Task& t : tasks)
          ::ptrace(PTRACE_DETACH, t.tid, nullptr, nullptr);
        return std::unexpected("ptrace: " + kiln_os::os_error_text(error));
      }
      // Seizing attaches without stopping; the interrupt that follows asks for the stop.
      task.seized = true;
      ::ptrace(PTRACE_INTERRUPT, tid, nullptr, nullptr);
      int status = 0;
      // The stop takes effect later, and registers can be read only from a stopped thread. __WALL
      // makes the wait cover threads as well as processes.
      while (::waitpid(static_cast<pid_t>(tid), &status, __WALL) < 0 && errno == EINTR) {
      }
      tasks.push_back(task);
    }
  }
  // Done in a second pass, once every thread kept in the list has been waited for.
  for (Task& task : tasks) {
    iovec io{&task.regs, sizeof task.regs};
    ::ptrace(PTRACE_GETREGSET, task.tid, NT_PRSTATUS, &io);
    iovec fp{&task.fp, sizeof task.fp};
    ::ptrace(PTRACE_GETREGSET, task.tid, NT_PRFPREG, &fp);
  }
  return tasks;
}

void detach_all(const std::vector<Task>& tasks) {
  for (const Task& task : tasks)
    if (task.seized) ::ptrace(PTRACE_DETACH, task.tid, nullptr, nullptr);
}

// The crashing thread's registers as its signal saved them, in place of where ptrace found it
// (inside the crash hook).
void take_saved(Task& task, std::uint32_t pid, int mem, std::uint64_t ucontext) {
  ucontext_t saved;
  iovec local{&saved, sizeof saved};
  iovec remote{reinterpret_cast<void*>(static_cast<std::uintptr_t>(ucontext)), sizeof saved};
  // A short or failed copy leaves the registers from ptrace as they are, so the two sources are
  // never mixed by a partial read.
  if (::process_vm_readv(static_cast<pid_t>(pid), &local, 1, &remote, 1, 0) !=
      static_cast<ssize_t>(sizeof saved))
    return;
  const greg_t* g = saved.uc_mcontext.gregs;
  // Segment registers and fs_base are not replaced and keep their values from ptrace.
  user_regs_struct& r = task.regs;
  r.r8 = static_cast<unsigned long long>(g[REG_R8]);
  r.r9 = static_cast<unsigned long long>(g[REG_R9]);
  r.r10 = static_cast<unsigned long long>(g[REG_R10]);
  r.r11 = static_cast<unsigned long long>(g[REG_R11]);
  r.r12 = static_cast<unsigned long long>(g[REG_R12]);
  r.r13 = static_cast<unsigned long long>(g[REG_R13]);
  r.r14 = static_cast<unsigned long long>(g[REG_R14]);
  r.r15 = static_cast<unsigned long long>(g[REG_R15]);
  r.rdi = static_cast<unsigned long long>(g[REG_RDI]);
  r.rsi = static_cast<unsigned long long>(g[REG_RSI]);
  r.rbp = static_cast<unsigned long long>(g[REG_RBP]);
  r.rbx = static_cast<unsigned long long>(g[REG_RBX]);
  r.rdx = static_cast<unsigned long long>(g[REG_RDX]);
  r.rax = static_cast<unsigned long long>(g[REG_RAX]);
  r.rcx = static_cast<unsigned long long>(g[REG_RCX]);
  r.rsp = static_cast<unsigned long long>(g[REG_RSP]);
  r.rip = static_cast<unsigned long long>(g[REG_RIP]);
  r.eflags = static_cast<unsigned long long>(g[REG_EFL]);
  // This pointer is an address in the target, not here, so its contents have to be read through
  // mem. Without a full block the floating-point state from ptrace stays.
  const auto fp_at = reinterpret_cast<std::uintptr_t>(saved.uc_mcontext.fpregs);
  if (fp_at == 0) return;
  const auto fp = read_memory(mem, fp_at, sizeof task.fp);
  if (fp.size() == sizeof task.fp) std::memcpy(&task.fp, fp.data(), sizeof task.fp);
}

// Lays out the AMD64 CONTEXT record, whose field order is fixed. The parts add up to 1232 bytes:
// 120 up to the debug registers, 136 for the 17 general registers, 512 for FXSAVE and 464 of
// zeros. The size returned is kContextSize, so a change to the fields must keep the two equal.
Location context(Out& out, const Task& task) {
  out.align(16);
  const std::uint32_t at = out.here();
  const user_regs_struct& r = task.regs;
  out.zeros(6 * 8);  // the home slots
  out.u32(kContextFull);
  out.u32(task.fp.mxcsr);
  out.u16(static_cast<std::uint16_t>(r.cs));
  out.u16(static_cast<std::uint16_t>(r.ds));
  out.u16(static_cast<std::uint16_t>(r.es));
  out.u16(static_cast<std::uint16_t>(r.fs));
  out.u16(static_cast<std::uint16_t>(r.gs));
  out.u16(static_cast<std::uint16_t>(r.ss));
  out.u32(static_cast<std::uint32_t>(r.eflags));
  out.zeros(6 * 8);  // the debug registers
  // The order is the record's own, with rcx and rdx before rbx, and differs from that of
  // user_regs_struct.
  for (const auto v : {r.rax, r.rcx, r.rdx, r.rbx, r.rsp, r.rbp, r.rsi, r.rdi, r.r8, r.r9, r.r10,
                       r.r11, r.r12, r.r13, r.r14, r.r15, r.rip})
    out.u64(v);
  out.raw(&task.fp, sizeof task.fp);  // the FXSAVE area, 512 bytes
  out.zeros(26 * 16 + 6 * 8);         // the vector registers and the branch records
  return {static_cast<std::uint32_t>(kContextSize), at};
}

// The GNU build id in an ELF file's notes, or none.
std::optional<std::string> build_id(const std::string& path) {
  auto opened = kiln_os::open_regular(path);
  if (!opened) return std::nullopt;
  const kiln_os::UniqueFd fd = std::move(opened->fd);
  Elf64_Ehdr header{};
  // Only 64-bit ELF files with program headers of the expected size go on; the loop below steps by
  // that size.
  if (::pread(fd.get(), &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header) ||
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_phentsize != sizeof(Elf64_Phdr))
    return std::nullopt;
  for (std::uint16_t i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr ph{};
    const auto at = static_cast<off_t>(header.e_phoff + i * sizeof ph);
    if (::pread(fd.get(), &ph, sizeof ph, at) != static_cast<ssize_t>(sizeof ph)) break;
    // The limit keeps a damaged header from asking for a huge buffer.
    if (ph.p_type != PT_NOTE || ph.p_filesz > 64 * 1024) continue;
    std::string notes(ph.p_filesz, '\0');
    if (::pread(fd.get(), notes.data(), notes.size(), static_cast<off_t>(ph.p_offset)) !=
        static_cast<ssize_t>(notes.size()))
      continue;
    std::size_t pos = 0;
    while (pos + sizeof(Elf64_Nhdr) <= notes.size()) {
      Elf64_Nhdr note{};
      std::memcpy(&note, notes.data() + pos, sizeof note);
      pos += sizeof note;
      // Name and description are padded to four bytes: a name of 5 bytes takes 8, a build id of 20
      // stays 20.
      const std::size_t name_size = (note.n_namesz + 3) & ~std::size_t{3};
      const std::size_t desc_size = (note.n_descsz + 3) & ~std::size_t{3};
      // The description is checked without its padding, so a last note that lacks the padding
      // still counts.
      if (pos + name_size + note.n_descsz > notes.size()) break;
      // The name size of 4 includes the terminating zero of "GNU", which the comparison checks
      // too.
      if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 &&
          std::memcmp(notes.data() + pos, "GNU", 4) == 0)
        return notes.substr(pos + name_size, note.n_descsz);
      pos += name_size + desc_size;
    }
  }
  return std::nullopt;
}

// The address span of one image, end exclusive. Mappings of other files or anonymous memory may
// lie inside it.
struct Module {
  std::uint64_t base = 0;
  std::uint64_t end = 0;
  std::string path;
};

// Each ELF image that runs code, once, at its offset-0 mapping, up to the last mapping of the
// same file before the file's next image; the kernel's [vdso] is one of them. Executable
// mappings that no image covers follow, so that no code address lacks its module.
std::vector<Module> modules_of(const std::vector<Mapped>& maps, int mem) {
  std::vector<Module> out;
  std::set<std::string> seen;
  for (std::size_t i = 0; i < maps.size(); ++i) {
    const Mapped& m = maps[i];
    const bool image = m.path.starts_with('/') || m.path == "[vdso]";
    if (m.offset != 0 || !image || !m.readable || seen.contains(m.path)) continue;
    // The magic is read from the target's memory, not from disk, so it works for the vDSO, which
    // has no file.
    const auto magic = read_memory(mem, m.start, 4);
    if (magic.size() != 4 || std::memcmp(magic.data(), ELFMAG, SELFMAG) != 0) continue;
    Module module{m.start, m.end, m.path};
    bool runs = m.executable;
    for (std::size_t j = i + 1; j < maps.size(); ++j) {
      // A second offset-0 mapping of the same path starts another image. For one file at 1000-2000
      // with offset 0 and at 2000-5000 executable, the module becomes 1000-5000 and counts as
      // running code.
      if (maps[j].path == m.path && maps[j].offset == 0) break;
      if (maps[j].path == m.path) {
        module.end = maps[j].end;
        runs = runs || maps[j].executable;
      }
    }
    // A file mapped only to be read is no module of the process.
    if (!runs) continue;
    // Marked only once accepted, so an earlier data-only mapping of a file does not hide its later
    // executable image.
    seen.insert(m.path);
    out.push_back(std::move(module));
  }
  for (const Mapped& m : maps) {
    // Executable memory without a path, such as generated code, gets no module.
    if (!m.executable || m.path.empty()) continue;
    const bool covered = std::ranges::any_of(
        out, [&](const Module& module) { return m.start >= module.base && m.start < module.end; });
    if (!covered) out.push_back({m.start, m.end, m.path});
  }
  // Restores address order, since the uncovered mappings were appended at the end.
  std::ranges::sort(out, {}, &Module::base);
  return out;
}

// Copies at most up to the end of the mapping that holds start. Nothing is added when that mapping
// is missing or unreadable, or when the range touches one already in the list.
void add_range(std::vector<Range>& ranges, int mem, const std::vector<Mapped>& maps,
               std::uint64_t start, std::uint64_t end) {
  const Mapped* m = mapping_of(maps, start);
  if (!m || !m->readable) return;
  end = std::min(end, m->end);
  // Ends are exclusive: 100-200 and 200-300 do not overlap, while 150-250 overlaps both.
  for (const Range& r : ranges)
    if (start < r.start + r.bytes.size() && r.start < end) return;
  Range range{start, read_memory(mem, start, end - start), {}};
  if (!range.bytes.empty()) ranges.push_back(std::move(range));
}

void around(std::vector<Range>& ranges, int mem, const std::vector<Mapped>& maps,
            std::uint64_t address) {
  const Mapped* m = mapping_of(maps, address);
  if (!m) return;
  // The inner minimum keeps a small address from wrapping below zero, and the maximum keeps the
  // start inside the mapping. For 0x1100 in a mapping from 0x1000, the range is 0x1000 to 0x1300.
  const std::uint64_t start = std::max(m->start, address - std::min(address, kAroundFault));
  add_range(ranges, mem, maps, start, address + kAroundFault);
}

// Raw CPUID words of the machine that runs this code; a leaf the processor lacks leaves its words
// zero.
struct Cpu {
  std::uint32_t vendor[3] = {};
  std::uint32_t version = 0;
  std::uint32_t features = 0;
  std::uint32_t amd_features = 0;
};

Cpu cpu() {
  Cpu c;
  unsigned a = 0, b = 0, cx = 0, d = 0;
  if (__get_cpuid(0, &a, &b, &cx, &d)) {
    // CPUID spells the vendor's name across EBX, EDX and ECX, in that order.
    c.vendor[0] = b;
    c.vendor[1] = d;
    c.vendor[2] = cx;
  }
  if (__get_cpuid(1, &a, &b, &cx, &d)) {
    c.version = a;
    c.features = d;
  }
  if (__get_cpuid(0x80000001, &a, &b, &cx, &d)) c.amd_features = d;
  return c;
}

void system_info(Out& out, Location& where) {
  utsname names{};
  ::uname(&names);
  const std::string csd =
      std::string(names.sysname) + " " + names.release + " " + names.version + " " + names.machine;
  // Written before the record starts, because the record must be contiguous and only holds the
  // string's offset.
  const std::uint32_t csd_at = out.string(csd);
  int numbers[3] = {};
  std::string_view release = names.release;
  // Takes up to three dotted numbers: "6.8.0-45-generic" gives 6, 8 and 0. Parsing stops at the
  // first part that is no number or has no dot after it, and the rest stay 0.
  for (int& n : numbers) {
    const auto [end, error] = std::from_chars(release.data(), release.data() + release.size(), n);
    if (error != std::errc{}) break;
    release.remove_prefix(static_cast<std::size_t>(end - release.data()));
    if (!release.starts_with('.')) break;
    release.remove_prefix(1);
  }
  const Cpu c = cpu();
  const std::uint32_t family = (c.version >> 8) & 0xF;
  const std::uint32_t model = (c.version >> 4) & 0xF;
  const long processors = ::sysconf(_SC_NPROCESSORS_CONF);
  out.align(4);
  where.rva = out.here();
  out.u16(kAmd64);
  out.u16(static_cast<std::uint16_t>(family));
  out.u16(static_cast<std::uint16_t>(model << 8 | (c.version & 0xF)));
  // The field is one byte: a failed query of -1 becomes 1, and 300 processors become 255.
  out.u8(static_cast<std::uint8_t>(std::clamp<long>(processors, 1, 255)));
  out.u8(0);
  out.u32(static_cast<std::uint32_t>(numbers[0]));
  out.u32(static_cast<std::uint32_t>(numbers[1]));
  out.u32(static_cast<std::uint32_t>(numbers[2]));
  out.u32(kLinuxPlatform);
  out.u32(csd_at);
  out.u16(0);
  out.u16(0);
  out.u32(c.vendor[0]);
  out.u32(c.vendor[1]);
  out.u32(c.vendor[2]);
  out.u32(c.version);
  out.u32(c.features);
  out.u32(c.amd_features);
  where.size = out.here() - where.rva;
}

// Stores the bytes as they are, without length or terminator; the directory entry carries the
// size.
Location text_stream(Out& out, std::string_view text) {
  out.align(4);
  const std::uint32_t at = out.here();
  out.raw(text.data(), text.size());
  return {static_cast<std::uint32_t>(text.size()), at};
}

std::expected<void, std::string> write_out(int fd, const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A write may take only part of the buffer, so it goes on from where the last one ended.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(kiln_os::os_error_text(errno));
    done += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

std::expected<void, std::string> write_minidump(int fd,
                                                const jvr_platform::crash::CrashContext& request) {
  const std::string proc = "/proc/" + std::to_string(request.pid);
  // Opened before any thread is stopped, so a refusal here leaves the target undisturbed.
  kiln_os::UniqueFd mem(::open((proc + "/mem").c_str(), O_RDONLY | O_CLOEXEC));
  if (!mem) return std::unexpected(proc + "/mem: " + kiln_os::os_error_text(errno));
  auto stopped = stop_all(request.pid);
  if (!stopped) return std::unexpected(stopped.error());
  std::vector<Task> tasks = std::move(*stopped);
  if (tasks.empty()) return std::unexpected(std::string("the process has no threads left"));

  const std::string maps_text = read_whole(proc + "/maps");
  const std::vector<Mapped> maps = mappings(maps_text);
  std::vector<std::string> names;
  for (Task& task : tasks) {
    // Has to come before the stacks are copied, because they start at the stack pointer this call
    // may replace.
    if (task.tid == request.tid && request.ucontext != 0)
      take_saved(task, request.pid, mem.get(), request.ucontext);
    std::string name = read_whole(proc + "/task/" + std::to_string(task.tid) + "/comm");
    // The kernel ends comm with a newline, which is no part of the name.
    if (name.ends_with('\n')) name.pop_back();
    names.push_back(task.tid == request.pid ? "main" : name);
  }

  // Each stack from its pointer, the red zone below it included.
  std::vector<Range> stacks;
  for (const Task& task : tasks) {
    const std::uint64_t sp = task.regs.rsp;
    const Mapped* m = mapping_of(maps, sp);
    if (!m || !m->readable) {
      // An empty entry keeps stacks in step with tasks; the memory list leaves it out later.
      stacks.push_back({});
      continue;
    }
    // For a stack pointer of 0x7000 the copy starts at 0x6F80, or at the mapping's start if that
    // is higher. The limit on the next line counts from there, red zone included.
    const std::uint64_t start = std::max(m->start, sp - std::min(sp, kRedZone));
    const std::uint64_t end = std::min<std::uint64_t>(m->end, start + kStackLimit);
    stacks.push_back({start, read_memory(mem.get(), start, end - start), {}});
  }
  std::vector<Range> extra;
  const auto crashing =
      std::ranges::find_if(tasks, [&](const Task& t) { return t.tid == request.tid; });
  // The vDSO is on no disk: its own code, symbols and unwind tables go into the dump.
  for (const Mapped& m : maps)
    if (m.path == "[vdso]") add_range(extra, mem.get(), maps, m.start, m.end);
  // Signal 0 stands for a dump made without a crash, so there is no fault address to look around.
  if (request.signal != 0) around(extra, mem.get(), maps, request.address);
  if (crashing != tasks.end()) around(extra, mem.get(), maps, crashing->regs.rip);
  // Drops ranges that touch a copied stack, so that the memory list holds no address twice. A
  // fault near the stack pointer is the usual case.
  std::erase_if(extra, [&](const Range& r) {
    return std::ranges::any_of(stacks, [&](const Range& s) {
      return r.start < s.start + s.bytes.size() && s.start < r.start + r.bytes.size();
    });
  });
  // From here to the detach comes the last reading of the target; once its threads run again, its
  // memory and /proc files may change or vanish.
  const std::vector<Module> modules = modules_of(maps, mem.get());
  const std::string status = read_whole(proc + "/status");
  const std::string cmdline = read_whole(proc + "/cmdline");
  const std::string auxv = read_whole(proc + "/auxv");
  const std::string cpuinfo = read_whole("/proc/cpuinfo");
  detach_all(tasks);

  Out out;
  out.u32(kSignature);
  out.u32(kVersion);
  out.u32(kStreams);
  // The directory's offset: the header takes exactly 32 bytes, six 32-bit fields and one of 64
  // bits.
  out.u32(32);
  out.u32(0);
  out.u32(static_cast<std::uint32_t>(std::time(nullptr)));
  out.u64(0);
  const std::uint32_t directory = out.here();
  // Each entry is 12 bytes: type, size and offset. Eleven of them take 132, so the data begins at
  // byte 164.
  out.zeros(kStreams * 12);
  std::vector<std::pair<std::uint32_t, Location>> streams;

  // Contexts and memory first, so that the lists can point at them.
  std::vector<Location> contexts;
  for (const Task& task : tasks)
    contexts.push_back(context(out, task));
  for (Range& range : stacks) {
    out.align(16);
    // The place is recorded after the alignment; taken before it, it would point at the padding.
    range.at = {static_cast<std::uint32_t>(range.bytes.size()), out.here()};
    out.raw(range.bytes.data(), range.bytes.size());
  }
  for (Range& range : extra) {
    out.align(16);
    range.at = {static_cast<std::uint32_t>(range.bytes.size()), out.here()};
    out.raw(range.bytes.data(), range.bytes.size());
  }

  Location threads;
  out.align(4);
  threads.rva = out.here();
  out.u32(static_cast<std::uint32_t>(tasks.size()));
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    out.u32(tasks[i].tid);
    // Suspend count, priority class and priority stay zero.
    out.u32(0);
    out.u32(0);
    out.u32(0);
    // The field is meant for the thread's environment block; on x86-64 Linux fs_base holds the
    // thread pointer.
    out.u64(tasks[i].regs.fs_base);
    out.u64(stacks[i].start);
    out.u32(stacks[i].at.size);
    out.u32(stacks[i].at.rva);
    out.u32(contexts[i].size);
    out.u32(contexts[i].rva);
  }
  threads.size = out.here() - threads.rva;
  streams.push_back({kThreadListStream, threads});

  std::vector<std::uint32_t> module_names;
  std::vector<Location> cv_records;
  // Names and build-id records go out before the list, whose entries must follow one another
  // without gaps.
  for (const Module& module : modules) {
    module_names.push_back(out.string(module.path));
    out.align(4);
    Location cv{0, out.here()};
    out.u32(kElfBuildIdSignature);
    // When the file cannot be read or has no build id, the record holds the signature alone and
    // its size is 4.
    if (const auto id = build_id(module.path)) out.raw(id->data(), id->size());
    cv.size = out.here() - cv.rva;
    cv_records.push_back(cv);
  }
  Location module_list;
  out.align(4);
  module_list.rva = out.here();
  out.u32(static_cast<std::uint32_t>(modules.size()));
  for (std::size_t i = 0; i < modules.size(); ++i) {
    // One entry takes 108 bytes. Readers step by that size, so the zero fields matter as much as
    // the filled ones.
    out.u64(modules[i].base);
    out.u32(static_cast<std::uint32_t>(modules[i].end - modules[i].base));
    out.u32(0);
    out.u32(0);
    out.u32(module_names[i]);
    out.zeros(13 * 4);  // no version resource
    out.u32(cv_records[i].size);
    out.u32(cv_records[i].rva);
    out.zeros(8 + 16);  // no misc record, the reserved fields
  }
  module_list.size = out.here() - module_list.rva;
  streams.push_back({kModuleListStream, module_list});

  Location memory;
  out.align(4);
  memory.rva = out.here();
  std::uint32_t ranges = 0;
  // The count is known only after the loop has passed over empty ranges, so its place is kept and
  // filled in afterwards.
  const std::uint32_t count_at = out.here();
  out.u32(0);
  for (const auto* list : {&stacks, &extra}) {
    for (const Range& range : *list) {
      if (range.bytes.empty()) continue;
      out.u64(range.start);
      out.u32(range.at.size);
      out.u32(range.at.rva);
      ++ranges;
    }
  }
  out.put32(count_at, ranges);
  memory.size = out.here() - memory.rva;
  streams.push_back({kMemoryListStream, memory});

  Location exception;
  out.align(4);
  exception.rva = out.here();
  // If the requested thread is no longer there, the first task's context stands in; the list is
  // known not to be empty. The thread id written below is still the requested one.
  const std::size_t crashing_index =
      crashing == tasks.end() ? 0 : static_cast<std::size_t>(crashing - tasks.begin());
  out.u32(request.tid);
  out.u32(0);
  out.u32(request.signal == 0 ? kRequestedCode : request.signal);
  out.u32(static_cast<std::uint32_t>(request.code));
  out.u64(0);
  // Without a signal there is no fault address, so the instruction pointer takes its place.
  out.u64(request.signal == 0 ? tasks[crashing_index].regs.rip : request.address);
  out.u32(0);
  // The number of parameters is zero, but the record's 15 slots of 8 bytes must still be there.
  out.u32(0);
  out.zeros(15 * 8);
  out.u32(contexts[crashing_index].size);
  out.u32(contexts[crashing_index].rva);
  exception.size = out.here() - exception.rva;
  streams.push_back({kExceptionStream, exception});

  Location system;
  system_info(out, system);
  streams.push_back({kSystemInfoStream, system});

  std::vector<std::uint32_t> name_at;
  // Strings come first here too, as the list stores only their offsets.
  for (const std::string& name : names)
    name_at.push_back(out.string(name));
  Location thread_names;
  out.align(4);
  thread_names.rva = out.here();
  out.u32(static_cast<std::uint32_t>(tasks.size()));
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    out.u32(tasks[i].tid);
    // The name's offset is 64 bits wide in this stream, unlike the other offsets, so an entry is
    // 12 bytes.
    out.u64(name_at[i]);
  }
  thread_names.size = out.here() - thread_names.rva;
  streams.push_back({kThreadNamesStream, thread_names});

  streams.push_back({kLinuxMapsStream, text_stream(out, maps_text)});
  streams.push_back({kLinuxStatusStream, text_stream(out, status)});
  streams.push_back({kLinuxCpuInfoStream, text_stream(out, cpuinfo)});
  streams.push_back({kLinuxAuxvStream, text_stream(out, auxv)});
  streams.push_back({kLinuxCmdLineStream, text_stream(out, cmdline)});

  // Fills the reserved entries in the order the streams were pushed. Entry 2 lies at 32 + 24 = 56,
  // with its type at 56, its size at 60 and its offset at 64.
  for (std::size_t i = 0; i < streams.size(); ++i) {
    const auto at = directory + static_cast<std::uint32_t>(i * 12);
    out.put32(at, streams[i].first);
    out.put32(at + 4, streams[i].second.size);
    out.put32(at + 8, streams[i].second.rva);
  }
  return write_out(fd, out.bytes());
}

}  // namespace jvr_crash::dump
