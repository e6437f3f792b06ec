/*
 * Names addresses of the dumped process from the ELF symbols and DWARF data of its modules,
 * through libdwfl. The constructor reports each usable module at its dumped address range and
 * attaches a Source to it; libdwfl calls find_elf and find_debuginfo later, when a lookup first
 * needs the data. A lookup combines the symbol table, the line table and the DWARF scopes around
 * the address. The sources must therefore live as long as the libdwfl session, which State sees
 * to.
 */
#include "dwarf_names.hpp"

#include <cxxabi.h>
#include <dwarf.h>
#include <elfutils/libdw.h>
#include <elfutils/libdwfl.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "jvr_crash/analyze/state.hpp"
#include "kiln_os/regular_file.hpp"

namespace jvr_crash::analyze {
namespace {

// Debian's split debug files, by build id. Only this folder: nothing is asked of a server.
constexpr const char* kDebugFolder = "/usr/lib/debug/.build-id/";

// What libdwfl opens for a module: its file, or the copy of its memory in the dump.
struct Source {
  std::string path;
  // When this is not empty it is used and `path` is not opened.
  std::vector<std::uint8_t> memory;
};

// Follows libdwfl's contract: a descriptor of the opened file, or -1 with `*elf` set when the
// image is already at hand, or -1 alone when there is nothing to open.
int find_elf(Dwfl_Module*, void** userdata, const char*, Dwarf_Addr, char** file_name, Elf** elf) {
  auto* source = static_cast<Source*>(*userdata);
  if (source == nullptr) return -1;
  // elf_memory does not copy, so the ELF handle goes on reading this vector, which must be neither
  // changed nor freed before the session ends.
  if (!source->memory.empty()) {
    *elf = elf_memory(reinterpret_cast<char*>(source->memory.data()), source->memory.size());
    return -1;
  }
  auto opened = kiln_os::open_regular(source->path);
  if (!opened) return -1;
  *file_name = ::strdup(source->path.c_str());
  // The descriptor now belongs to libdwfl, which closes it, so the UniqueFd has to give it up. The
  // name is a malloc'd copy because libdwfl frees it.
  return opened->fd.release();
}

int find_debuginfo(Dwfl_Module* module, void**, const char*, Dwarf_Addr, const char*, const char*,
                   GElf_Word, char** debuginfo_file) {
  const unsigned char* bits = nullptr;
  GElf_Addr at = 0;
  const int length = dwfl_module_build_id(module, &bits, &at);
  // The first byte names the folder and the rest the file, so at least two are needed: ab cd ef
  // gives "ab/cdef.debug" under kDebugFolder. The test also covers a module without a build id (0)
  // and a failure (-1).
  if (length < 2) return -1;
  std::string path = fmt::format("{}{:02x}/", kDebugFolder, bits[0]);
  for (int i = 1; i < length; ++i)
    path += fmt::format("{:02x}", bits[i]);
  path += ".debug";
  auto opened = kiln_os::open_regular(path);
  if (!opened) return -1;
  *debuginfo_file = ::strdup(path.c_str());
  return opened->fd.release();
}

// libdwfl keeps a pointer to this table, so it must outlast every session.
const Dwfl_Callbacks kCallbacks{find_elf, find_debuginfo, dwfl_offline_section_address, nullptr};

// A name that does not demangle comes back unchanged: "_ZN3app3runEv" becomes "app::run()", while
// "main" stays "main". The demangler's buffer comes from malloc and is released with free.
std::string demangled(const char* name) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> plain(
      abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
  return status == 0 && plain ? std::string(plain.get()) : std::string(name);
}

// The integrating lookup also follows a DIE's abstract origin and specification. An inlined call
// usually carries no name itself, but refers to the function that has it.
std::optional<std::string> text_of(Dwarf_Die* die, unsigned int name) {
  Dwarf_Attribute attribute;
  const char* text = dwarf_formstring(dwarf_attr_integrate(die, name, &attribute));
  return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}

// A function's name as its symbol would give it: the linkage name demangled, else its own.
std::optional<std::string> function_of(Dwarf_Die* die) {
  for (const unsigned int name : {DW_AT_linkage_name, DW_AT_MIPS_linkage_name})
    if (const auto linkage = text_of(die, name)) return demangled(linkage->c_str());
  return text_of(die, DW_AT_name);
}

// Reads the attribute from this DIE alone, unlike text_of: a call's line and file belong to the
// call, not to the function it refers to.
std::optional<std::uint32_t> number_of(Dwarf_Die* die, unsigned int name) {
  Dwarf_Attribute attribute;
  Dwarf_Word value = 0;
  if (dwarf_formudata(dwarf_attr(die, name, &attribute), &value) != 0) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// Where an inlined call was made: the file and line of the call in the function around it.
Named call_site(Dwarf_Die* cu, Dwarf_Die* call) {
  Named out;
  out.line = number_of(call, DW_AT_call_line);
  Dwarf_Files* files = nullptr;
  std::size_t count = 0;
  // The file is an index into the unit's file table, so `cu` must be the unit that holds the call.
  // An index past the table leaves the file empty and keeps the line.
  if (const auto index = number_of(call, DW_AT_call_file);
      index && dwarf_getsrcfiles(cu, &files, &count) == 0 && *index < count) {
    if (const char* file = dwarf_filesrc(files, *index, nullptr, nullptr)) out.file = file;
  }
  return out;
}

}  // namespace

struct DwarfNames::State {
  Dwfl* dwfl = dwfl_begin(&kCallbacks);
  // Each module's user data in libdwfl; kept until the session ends.
  std::vector<std::unique_ptr<Source>> sources;
  std::vector<Dwfl_Module*> modules;
  // The body runs before the members are destroyed, so the session ends while the sources it
  // points to still exist.
  ~State() {
    if (dwfl != nullptr) dwfl_end(dwfl);
  }
};

DwarfNames::DwarfNames(const Minidump& dump, const std::vector<DumpModule>& modules)
    : state_(std::make_unique<State>()) {
  // One slot per module of the dump, in the same order. A slot stays null when its module is
  // skipped or the session could not begin, and look_up then returns an empty result.
  state_->modules.assign(modules.size(), nullptr);
  if (state_->dwfl == nullptr) return;
  dwfl_report_begin(state_->dwfl);
  for (std::size_t i = 0; i < modules.size(); ++i) {
    const DumpModule& m = modules[i];
    auto source = std::make_unique<Source>();
    source->path = m.path;
    // The kernel maps the vDSO without a file on disk, so its image has to come from the dump's
    // memory.
    if (m.path == kVdso) {
      const auto memory = dump.memory(m.base, m.size);
      if (!memory) continue;
      source->memory.assign(memory->begin(), memory->end());
    } else if (!m.path.starts_with('/')) {
      continue;
    }
    Dwfl_Module* module =
        dwfl_report_module(state_->dwfl, file_name(m.path).c_str(), m.base, m.base + m.size);
    if (module == nullptr) continue;
    // With the dumped build id, libdwfl takes no file that was rebuilt since.
    if (!m.build_id.empty())
      dwfl_module_report_build_id(module, m.build_id.data(), m.build_id.size(), 0);
    void** user = nullptr;
    dwfl_module_info(module, &user, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    // The slot that find_elf receives as `userdata`. The raw pointer stays valid when the
    // unique_ptr moves into `sources`, since the Source itself does not move.
    if (user != nullptr) *user = source.get();
    state_->sources.push_back(std::move(source));
    state_->modules[i] = module;
  }
  dwfl_report_end(state_->dwfl, nullptr, nullptr);
}

DwarfNames::~DwarfNames() = default;

symbols::Lookup DwarfNames::look_up(std::size_t index, std::uint64_t address) const {
  symbols::Lookup out;
  Dwfl_Module* module = index < state_->modules.size() ? state_->modules[index] : nullptr;
  if (module == nullptr) return out;
  GElf_Off offset = 0;
  GElf_Sym symbol;
  const char* name =
      dwfl_module_addrinfo(module, address, &offset, &symbol, nullptr, nullptr, nullptr);

  // The line the address is on, then each inlined call from the innermost out.
  Named here;
  if (Dwfl_Line* line = dwfl_module_getsrc(module, address)) {
    int number = 0;
    if (const char* file = dwfl_lineinfo(line, nullptr, &number, nullptr, nullptr, nullptr)) {
      here.file = file;
      if (number > 0) here.line = static_cast<std::uint32_t>(number);
    }
  }
  Dwarf_Addr bias = 0;
  std::optional<std::string> function;
  if (Dwarf_Die* cu = dwfl_module_addrdie(module, address, &bias)) {
    Dwarf_Die* scopes = nullptr;
    // DWARF addresses are those of the module's file, so the bias is taken off: with a bias of
    // 0x5000, 0x5120 is looked up as 0x120. A failure gives -1, and the loop does not run.
    const int count = dwarf_getscopes(cu, address - bias, &scopes);
    for (int i = 0; i < count; ++i) {
      const int tag = dwarf_tag(&scopes[i]);
      if (tag == DW_TAG_inlined_subroutine) {
        if (const auto inlined = function_of(&scopes[i])) {
          // `here` moves outwards. If the address is on a.hpp:12 in g, inlined into f at b.cpp:40,
          // the entry is g at a.hpp:12 and `here` becomes b.cpp:40, the place reported for f.
          out.inlines.push_back({*inlined, here.file, here.line});
          here = call_site(cu, &scopes[i]);
        }
      } else if (tag == DW_TAG_subprogram) {
        function = function_of(&scopes[i]);
        break;
      }
    }
    std::free(scopes);
  }
  // A symbol table name takes precedence; the DWARF function stands in when no symbol was found
  // for the address.
  if (name != nullptr) function = demangled(name);
  out.named = {function, here.file, here.line};
  return out;
}

}  // namespace jvr_crash::analyze
