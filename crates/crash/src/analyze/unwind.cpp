// Built outside the library's unity batches: the client's backtrace includes libunwind for
// local unwinding, and this file needs its remote interface.
#include "unwind.hpp"

#include <capstone/capstone.h>
#include <elf.h>
#include <fcntl.h>
#include <libunwind.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <array>
#include <cstring>

#include "jvr_crash/modules/mend.hpp"
#include "kiln_os/regular_file.hpp"
#include "kiln_os/unique_fd.hpp"

extern "C" int _Ux86_64_dwarf_search_unwind_table(unw_addr_space_t, unw_word_t, unw_dyn_info_t*,
                                                  unw_proc_info_t*, int, void*);

namespace jvr_crash::analyze {

Image::~Image() {
  if (copy.empty() && !bytes.empty())
    ::munmap(const_cast<std::uint8_t*>(bytes.data()), bytes.size());
}

namespace {

constexpr std::size_t kMaxFrames = 256;
// How far up a stack scan looks for one return address, in words.
constexpr std::size_t kScanWords = 1024;
// The lengths of a near call, from "call reg" to "call [base+index*scale+disp32]" with prefixes.
constexpr std::size_t kShortestCall = 2;
constexpr std::size_t kLongestCall = 9;
constexpr std::uint8_t kDatarelSdata4 = 0x3b;
// Where a CONTEXT keeps rax..r15 and rip.
constexpr std::size_t kRaxAt = 120;
constexpr std::size_t kRipAt = 248;

std::shared_ptr<Image> map_image(const std::string& path) {
  auto opened = kiln_os::open_regular(path);
  if (!opened || opened->st.st_size <= 0) return nullptr;
  const kiln_os::UniqueFd fd = std::move(opened->fd);
  const struct stat st = opened->st;
  void* mapped =
      ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd.get(), 0);
  if (mapped == MAP_FAILED) return nullptr;
  auto image = std::make_shared<Image>();
  image->bytes = {static_cast<const std::uint8_t*>(mapped), static_cast<std::size_t>(st.st_size)};
  return image;
}

// A module's image, from its file or, for the vDSO, from the dump; its load segments placed.
std::shared_ptr<const Image> read_image(const Minidump& dump, const DumpModule& module) {
  std::shared_ptr<Image> image;
  if (module.path == kVdso) {
    const auto memory = dump.memory(module.base, module.size);
    if (!memory) return nullptr;
    image = std::make_shared<Image>();
    image->copy.assign(memory->begin(), memory->end());
    image->bytes = image->copy;
  } else {
    image = map_image(module.path);
  }
  if (!image) return nullptr;
  const std::uint64_t base = module.base;
  const auto b = image->bytes;
  Elf64_Ehdr header;
  if (b.size() < sizeof header) return nullptr;
  std::memcpy(&header, b.data(), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
    return nullptr;
  std::optional<std::uint64_t> first_load;
  for (std::size_t i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr ph;
    const std::uint64_t at = header.e_phoff + i * sizeof ph;
    if (at + sizeof ph > b.size()) return nullptr;
    std::memcpy(&ph, b.data() + at, sizeof ph);
    if (ph.p_type == PT_LOAD) {
      if (!first_load) first_load = ph.p_vaddr & ~std::uint64_t{0xFFF};
      image->loads.push_back({ph.p_vaddr, ph.p_offset, ph.p_filesz});
    } else if (ph.p_type == PT_GNU_EH_FRAME) {
      image->eh_frame_hdr = ph.p_vaddr;
    }
  }
  if (!first_load) return nullptr;
  image->bias = base - *first_load;
  return image;
}

// The registers of a frame in the CONTEXT's order (rax, rcx, rdx, rbx, rsp, rbp, rsi, rdi,
// r8..r15), then rip.
using Regs = std::array<std::uint64_t, 17>;
constexpr std::size_t kRsp = 4;
constexpr std::size_t kRbp = 5;
constexpr std::size_t kRip = 16;

// The dumped process as libunwind reads it: memory from the dump, else from a module's image,
// and the registers of the frame its cursor started at.
struct Unwinding {
  const Minidump& dump;
  const std::vector<DumpModule>& modules;
  Images& images;
  Regs regs{};

  std::optional<std::size_t> module_of(std::uint64_t address) const {
    for (std::size_t i = 0; i < modules.size(); ++i)
      if (address >= modules[i].base && address - modules[i].base < modules[i].size) return i;
    return std::nullopt;
  }
  const Image* image(std::size_t index) {
    auto it = images.find(index);
    if (it == images.end()) it = images.emplace(index, read_image(dump, modules[index])).first;
    return it->second.get();
  }
  // `size` bytes of a module's loaded image.
  std::optional<std::span<const std::uint8_t>> image_bytes(std::uint64_t address,
                                                           std::size_t size) {
    const auto index = module_of(address);
    if (!index) return std::nullopt;
    const Image* img = image(*index);
    if (!img) return std::nullopt;
    const std::uint64_t vaddr = address - img->bias;
    for (const Image::Load& load : img->loads)
      if (vaddr >= load.vaddr && vaddr + size <= load.vaddr + load.size &&
          load.offset + (vaddr - load.vaddr) + size <= img->bytes.size())
        return img->bytes.subspan(load.offset + (vaddr - load.vaddr), size);
    return std::nullopt;
  }
  std::optional<std::uint64_t> word(std::uint64_t address) {
    if (const auto bytes = dump.memory(address, 8)) return modules::u64_at(*bytes, 0);
    if (const auto bytes = image_bytes(address, 8)) return modules::u64_at(*bytes, 0);
    return std::nullopt;
  }
};

Unwinding& of(void* arg) {
  return *static_cast<Unwinding*>(arg);
}

void put_unwind_info(unw_addr_space_t, unw_proc_info_t* pi, void*) {
  if (!pi->unwind_info) return;
  std::free(pi->unwind_info);
  pi->unwind_info = nullptr;
}

int find_proc_info(unw_addr_space_t as, unw_word_t ip, unw_proc_info_t* pi, int need, void* arg) {
  Unwinding& u = of(arg);
  const auto index = u.module_of(ip);
  if (!index) return -UNW_ENOINFO;
  const Image* img = u.image(*index);
  if (!img || !img->eh_frame_hdr) return -UNW_ENOINFO;
  const std::uint64_t hdr = img->bias + *img->eh_frame_hdr;
  const auto head = u.word(hdr);
  const auto count = u.word(hdr + 8);
  if (!head || !count) return -UNW_ENOINFO;
  // Version 1 with a table of sdata4 pairs relative to the header, the layout linkers write.
  if ((*head & 0xFF) != 1 || (*head >> 24 & 0xFF) != kDatarelSdata4) return -UNW_ENOINFO;
  const std::uint64_t fdes = *count & 0xFFFFFFFF;
  unw_dyn_info_t di{};
  di.start_ip = u.modules[*index].base;
  di.end_ip = u.modules[*index].base + u.modules[*index].size;
  di.format = UNW_INFO_FORMAT_REMOTE_TABLE;
  di.u.rti.name_ptr = 0;
  di.u.rti.segbase = hdr;
  di.u.rti.table_len = fdes * 8 / sizeof(unw_word_t);
  di.u.rti.table_data = hdr + 12;
  const int found = _Ux86_64_dwarf_search_unwind_table(as, ip, &di, pi, need, arg);
  // The table's search gives the nearest entry below; code that no entry covers has none.
  if (found == 0 && (ip < pi->start_ip || ip >= pi->end_ip)) {
    put_unwind_info(as, pi, arg);
    return -UNW_ENOINFO;
  }
  return found;
}

int get_dyn_info_list_addr(unw_addr_space_t, unw_word_t*, void*) {
  return -UNW_ENOINFO;
}

int access_mem(unw_addr_space_t, unw_word_t address, unw_word_t* value, int write, void* arg) {
  if (write) return -UNW_EINVAL;
  const auto w = of(arg).word(address);
  if (!w) return -UNW_EINVAL;
  *value = *w;
  return 0;
}

// libunwind's register numbers to `Regs`.
std::optional<std::size_t> regs_at(unw_regnum_t reg) {
  static constexpr std::size_t kOrder[] = {0, 2, 1, 3, 6, 7, 5, 4};
  if (reg >= UNW_X86_64_RAX && reg <= UNW_X86_64_RSP) return kOrder[reg - UNW_X86_64_RAX];
  if (reg >= UNW_X86_64_R8 && reg <= UNW_X86_64_R15) return static_cast<std::size_t>(reg);
  if (reg == UNW_X86_64_RIP) return kRip;
  return std::nullopt;
}

int access_reg(unw_addr_space_t, unw_regnum_t reg, unw_word_t* value, int write, void* arg) {
  if (write) return -UNW_EREADONLYREG;
  const auto at = regs_at(reg);
  if (!at) return -UNW_EBADREG;
  *value = of(arg).regs[*at];
  return 0;
}

int access_fpreg(unw_addr_space_t, unw_regnum_t, unw_fpreg_t*, int, void*) {
  return -UNW_EBADREG;
}

int resume(unw_addr_space_t, unw_cursor_t*, void*) {
  return -UNW_EINVAL;
}

int get_proc_name(unw_addr_space_t, unw_word_t, char*, std::size_t, unw_word_t*, void*) {
  return -UNW_ENOINFO;
}

struct AddressSpace {
  unw_addr_space_t as;
  AddressSpace() {
    static unw_accessors_t accessors{find_proc_info, put_unwind_info, get_dyn_info_list_addr,
                                     access_mem,     access_reg,      access_fpreg,
                                     resume,         get_proc_name};
    as = _Ux86_64_create_addr_space(&accessors, 0);
  }
  ~AddressSpace() {
    if (as) _Ux86_64_destroy_addr_space(as);
  }
  AddressSpace(const AddressSpace&) = delete;
  AddressSpace& operator=(const AddressSpace&) = delete;
};

struct Disassembler {
  csh handle = 0;
  bool open = false;
  Disassembler() : open(cs_open(CS_ARCH_X86, CS_MODE_64, &handle) == CS_ERR_OK) {}
  ~Disassembler() {
    if (open) cs_close(&handle);
  }
  Disassembler(const Disassembler&) = delete;
  Disassembler& operator=(const Disassembler&) = delete;
};

// The instruction that ends at `address` is a call: one of its lengths decodes as exactly one.
bool after_call(Unwinding& u, const Disassembler& cs, std::uint64_t address) {
  if (!cs.open) return false;
  for (std::size_t length = kShortestCall; length <= kLongestCall && length <= address; ++length) {
    const auto code = u.image_bytes(address - length, length);
    if (!code) continue;
    cs_insn* insn = nullptr;
    const std::size_t count =
        cs_disasm(cs.handle, code->data(), length, address - length, 1, &insn);
    const bool call = count == 1 && insn[0].size == length && insn[0].id == X86_INS_CALL;
    if (count > 0) cs_free(insn, count);
    if (call) return true;
  }
  return false;
}

// The caller by the frame-pointer chain, while it climbs the stack.
std::optional<Regs> by_frame_pointer(Unwinding& u, const Regs& now) {
  const std::uint64_t bp = now[kRbp];
  if (bp <= now[kRsp] || bp - now[kRsp] >= (std::uint64_t{1} << 24)) return std::nullopt;
  const auto caller_bp = u.word(bp);
  const auto ret = u.word(bp + 8);
  if (!caller_bp || !ret || *ret == 0 || !u.module_of(*ret)) return std::nullopt;
  Regs next = now;
  next[kRip] = *ret;
  next[kRsp] = bp + 16;
  next[kRbp] = *caller_bp;
  return next;
}

// The caller by scanning the stack: the first word up from the stack pointer that points into
// a module just past a call.
std::optional<Regs> by_scan(Unwinding& u, const Disassembler& cs, const Regs& now) {
  for (std::size_t i = 0; i < kScanWords; ++i) {
    const std::uint64_t at = now[kRsp] + 8 * i;
    const auto bytes = u.dump.memory(at, 8);
    if (!bytes) return std::nullopt;  // past the dumped stack
    const auto word = modules::u64_at(*bytes, 0);
    if (!word || !u.module_of(*word) || !after_call(u, cs, *word)) continue;
    Regs next = now;
    next[kRip] = *word;
    next[kRsp] = at + 8;
    return next;
  }
  return std::nullopt;
}

// The unwind tables cover `ip`. libunwind's own answer can't tell: it makes up an entry for
// code without one.
bool has_table(unw_addr_space_t as, Unwinding& u, std::uint64_t ip) {
  unw_proc_info_t info{};
  if (find_proc_info(as, ip, &info, 0, &u) != 0) return false;
  put_unwind_info(as, &info, &u);
  return true;
}

Regs regs_of(unw_cursor_t& cursor, const Regs& before) {
  Regs out = before;
  for (unw_regnum_t reg = UNW_X86_64_RAX; reg <= UNW_X86_64_RIP; ++reg) {
    unw_word_t value = 0;
    if (const auto at = regs_at(reg); at && _Ux86_64_get_reg(&cursor, reg, &value) == 0)
      out[*at] = value;
  }
  return out;
}

}  // namespace

std::vector<std::uint64_t> unwind(const Minidump& dump, const std::vector<DumpModule>& modules,
                                  const DumpThread& thread, Images& images) {
  std::vector<std::uint64_t> out;
  const auto context = dump.at(thread.context);
  if (!context) return out;
  const auto rip = modules::u64_at(*context, kRipAt);
  if (!rip) return out;
  Unwinding u{dump, modules, images, {}};
  for (std::size_t i = 0; i < kRip; ++i)
    u.regs[i] = modules::u64_at(*context, kRaxAt + 8 * i).value_or(0);
  u.regs[kRip] = *rip;
  out.push_back(*rip);

  // Each caller by the unwind tables, else the frame-pointer chain, else a scan of the stack;
  // after either of the last two, the tables again from the frame found.
  AddressSpace space;
  const Disassembler cs;
  unw_cursor_t cursor;
  bool tables = space.as && _Ux86_64_init_remote(&cursor, space.as, &u) == 0;
  bool fresh = true;
  Regs now = u.regs;
  while (out.size() < kMaxFrames) {
    std::optional<Regs> next;
    if (tables) {
      // A caller's frame is looked up by its call, just before the return address.
      const bool described = has_table(space.as, u, fresh ? now[kRip] : now[kRip] - 1);
      const int stepped = _Ux86_64_step(&cursor);
      fresh = false;
      // Where the tables describe the frame and call it the last, the stack ends.
      if (stepped == 0 && described) break;
      if (stepped > 0) next = regs_of(cursor, now);
      // libunwind's own guess for a frame without tables must at least land in a module.
      if (next && !described && !u.module_of((*next)[kRip])) next.reset();
    }
    if (next && ((*next)[kRip] == 0 || (*next)[kRsp] <= now[kRsp])) next.reset();
    if (!next) {
      next = by_frame_pointer(u, now);
      if (!next) next = by_scan(u, cs, now);
      if (!next) break;
      u.regs = *next;
      tables = space.as && _Ux86_64_init_remote(&cursor, space.as, &u) == 0;
      fresh = true;
    }
    now = *next;
    out.push_back(now[kRip] - 1);
  }
  return out;
}

}  // namespace jvr_crash::analyze
