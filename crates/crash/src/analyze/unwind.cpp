// Built outside the library's unity batches: the client's backtrace includes libunwind for
// local unwinding, and this file needs its remote interface.
#include "unwind.hpp"

#include <elf.h>
#include <fcntl.h>
#include <libunwind.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cstring>

#include "jvr_crash/modules/mend.hpp"
#include "kiln_os/unique_fd.hpp"

extern "C" int _Ux86_64_dwarf_search_unwind_table(unw_addr_space_t, unw_word_t, unw_dyn_info_t*,
                                                  unw_proc_info_t*, int, void*);

namespace jvr_crash::analyze {

Image::~Image() {
  if (!bytes.empty()) ::munmap(const_cast<std::uint8_t*>(bytes.data()), bytes.size());
}

namespace {

constexpr std::size_t kMaxFrames = 256;
constexpr std::uint8_t kDatarelSdata4 = 0x3b;
// Where a CONTEXT keeps rax..r15 and rip.
constexpr std::size_t kRaxAt = 120;
constexpr std::size_t kRipAt = 248;

std::shared_ptr<const Image> read_image(const std::string& path, std::uint64_t base) {
  const kiln_os::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || st.st_size <= 0) return nullptr;
  void* mapped =
      ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd.get(), 0);
  if (mapped == MAP_FAILED) return nullptr;
  auto image = std::make_shared<Image>();
  image->bytes = {static_cast<const std::uint8_t*>(mapped), static_cast<std::size_t>(st.st_size)};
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

// One word of the dumped process: from its memory, else from a module's image.
struct Unwinding {
  const Minidump& dump;
  const std::vector<DumpModule>& modules;
  Images& images;
  std::span<const std::uint8_t> context;

  std::optional<std::size_t> module_of(std::uint64_t address) const {
    for (std::size_t i = 0; i < modules.size(); ++i)
      if (address >= modules[i].base && address - modules[i].base < modules[i].size) return i;
    return std::nullopt;
  }
  const Image* image(std::size_t index) {
    auto it = images.find(index);
    if (it == images.end())
      it = images.emplace(index, read_image(modules[index].path, modules[index].base)).first;
    return it->second.get();
  }
  std::optional<std::uint64_t> word(std::uint64_t address) {
    if (const auto bytes = dump.memory(address, 8)) return modules::u64_at(*bytes, 0);
    const auto index = module_of(address);
    if (!index) return std::nullopt;
    const Image* img = image(*index);
    if (!img) return std::nullopt;
    const std::uint64_t vaddr = address - img->bias;
    for (const Image::Load& load : img->loads)
      if (vaddr >= load.vaddr && vaddr + 8 <= load.vaddr + load.size)
        return modules::u64_at(img->bytes, load.offset + (vaddr - load.vaddr));
    return std::nullopt;
  }
};

Unwinding& of(void* arg) {
  return *static_cast<Unwinding*>(arg);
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
  return _Ux86_64_dwarf_search_unwind_table(as, ip, &di, pi, need, arg);
}

void put_unwind_info(unw_addr_space_t, unw_proc_info_t* pi, void*) {
  if (!pi->unwind_info) return;
  std::free(pi->unwind_info);
  pi->unwind_info = nullptr;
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

// libunwind's register numbers to the CONTEXT's order (rax, rcx, rdx, rbx, rsp, rbp, rsi, rdi,
// r8..r15).
std::optional<std::size_t> context_at(unw_regnum_t reg) {
  static constexpr std::size_t kOrder[] = {0, 2, 1, 3, 6, 7, 5, 4};
  if (reg >= UNW_X86_64_RAX && reg <= UNW_X86_64_RSP)
    return kRaxAt + 8 * kOrder[reg - UNW_X86_64_RAX];
  if (reg >= UNW_X86_64_R8 && reg <= UNW_X86_64_R15)
    return kRaxAt + 8 * static_cast<std::size_t>(reg);
  if (reg == UNW_X86_64_RIP) return kRipAt;
  return std::nullopt;
}

int access_reg(unw_addr_space_t, unw_regnum_t reg, unw_word_t* value, int write, void* arg) {
  if (write) return -UNW_EREADONLYREG;
  const auto at = context_at(reg);
  if (!at) return -UNW_EBADREG;
  const auto v = modules::u64_at(of(arg).context, *at);
  if (!v) return -UNW_EBADREG;
  *value = *v;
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

}  // namespace

std::vector<std::uint64_t> unwind(const Minidump& dump, const std::vector<DumpModule>& modules,
                                  const DumpThread& thread, Images& images) {
  std::vector<std::uint64_t> out;
  const auto context = dump.at(thread.context);
  if (!context) return out;
  Unwinding u{dump, modules, images, *context};
  const auto rip = modules::u64_at(*context, kRipAt);
  const auto rsp = modules::u64_at(*context, kRaxAt + 8 * 4);
  auto rbp = modules::u64_at(*context, kRaxAt + 8 * 5);
  if (!rip) return out;
  out.push_back(*rip);
  std::uint64_t sp = rsp.value_or(0);

  AddressSpace space;
  unw_cursor_t cursor;
  if (space.as && _Ux86_64_init_remote(&cursor, space.as, &u) == 0) {
    while (out.size() < kMaxFrames && _Ux86_64_step(&cursor) > 0) {
      unw_word_t ip = 0;
      unw_word_t next_sp = 0;
      unw_word_t next_bp = 0;
      _Ux86_64_get_reg(&cursor, UNW_X86_64_RIP, &ip);
      _Ux86_64_get_reg(&cursor, UNW_X86_64_RSP, &next_sp);
      _Ux86_64_get_reg(&cursor, UNW_X86_64_RBP, &next_bp);
      if (ip == 0 || next_sp <= sp) break;
      out.push_back(ip - 1);
      sp = next_sp;
      rbp = next_bp;
    }
  }
  // Where the tables end, the frame-pointer chain, while it climbs the stack.
  std::uint64_t bp = rbp.value_or(0);
  while (out.size() < kMaxFrames && bp > sp && bp - sp < (std::uint64_t{1} << 24)) {
    const auto caller_bp = u.word(bp);
    const auto ret = u.word(bp + 8);
    if (!caller_bp || !ret || *ret == 0 || !u.module_of(*ret)) break;
    out.push_back(*ret - 1);
    sp = bp + 16;
    bp = *caller_bp;
  }
  return out;
}

}  // namespace jvr_crash::analyze
