/*
 * Turns a minidump file into an Analysis. The file's bytes pass through modules::mend, and the
 * opened dump yields the system, modules, threads and exception; a failure in one of these ends
 * the work with its error text. Each thread's stack is then unwound to addresses, and each address
 * is matched to a module and named there. The results gather in a ProcessState, which refers to
 * modules and threads by index, and from_state makes the Analysis from it.
 */
#include "jvr_crash/analyze/analyze.hpp"

#include <algorithm>
#include <iterator>
#include <system_error>

#include "dwarf_names.hpp"
#include "jvr_crash/analyze/minidump.hpp"
#include "jvr_crash/analyze/state.hpp"
#include "jvr_crash/modules/mend.hpp"
#include "jvr_crash/symbols/sym_file.hpp"
#include "kiln_os/regular_file.hpp"
#include "unwind.hpp"

namespace jvr_crash::analyze {
namespace {

namespace fs = std::filesystem;

// A minidump of this program stays far below this; whatever stands in its place (a FIFO, a
// device) is refused rather than read without end.
constexpr std::size_t kMaxDumpBytes = std::size_t{1} << 30;

std::expected<std::vector<std::uint8_t>, std::string> read_all(const fs::path& path) {
  const auto text = kiln_os::read_regular(path, kMaxDumpBytes);
  if (!text) return std::unexpected(text.error().message);
  return std::vector<std::uint8_t>(text->begin(), text->end());
}

}  // namespace

std::expected<Analysis, std::string> analyze(const fs::path& path,
                                             const std::vector<fs::path>& symbol_folders) {
  auto bytes = read_all(path);
  if (!bytes) return std::unexpected(bytes.error());
  auto dump = Minidump::open(modules::mend(std::move(*bytes)));
  if (!dump) return std::unexpected(dump.error());
  const auto system = dump->system();
  if (!system) return std::unexpected(system.error());
  const auto modules = dump->modules();
  if (!modules) return std::unexpected(modules.error());
  const auto threads = dump->threads();
  if (!threads) return std::unexpected(threads.error());
  // Two layers: the outer one fails when the exception could not be read, the inner one is empty
  // when the dump holds none, which is no error.
  const auto exception = dump->exception();
  if (!exception) return std::unexpected(exception.error());

  // The error_code overload makes a missing folder a plain false instead of an exception. When no
  // folder is left, the symbol search is skipped for every module.
  std::vector<fs::path> folders;
  for (const fs::path& folder : symbol_folders) {
    std::error_code error;
    if (fs::is_directory(folder, error)) folders.push_back(folder);
  }

  ProcessState state;
  state.system = {std::string(os_name(system->platform)), system->os_version,
                  std::string(cpu_name(system->arch)), system->cpu_info, system->cpu_count};
  // One entry per module, pushed even when no symbol file was found, so that an index means the
  // same module in `modules`, `state.modules`, `syms` and `dwarf`.
  std::vector<std::optional<symbols::SymFile>> syms;
  std::vector<std::string> unread;
  for (const DumpModule& m : *modules) {
    const std::optional<std::string> debug_file =
        m.debug_id ? std::optional(file_name(m.path)) : std::nullopt;
    state.modules.push_back({m.path, m.version, debug_file, m.debug_id, m.base, m.size});
    symbols::Found found;
    if (debug_file && !folders.empty()) found = symbols::find(folders, *debug_file, *m.debug_id);
    syms.push_back(std::move(found.sym));
    std::ranges::move(found.unread, std::back_inserter(unread));
  }
  const auto names = dump->thread_names();
  Images images;
  const DwarfNames dwarf(*dump, *modules);
  for (std::size_t i = 0; i < threads->size(); ++i) {
    const DumpThread& t = (*threads)[i];
    ProcessedThread thread{t.id, std::nullopt, {}};
    for (const auto& [id, name] : names)
      if (id == t.id) thread.name = name;
    // Only the amd64 dumps this program writes carry contexts the unwinder reads.
    const std::vector<std::uint64_t> addresses =
        system->arch == 9 ? unwind(*dump, *modules, t, images) : std::vector<std::uint64_t>{};
    for (const std::uint64_t address : addresses) {
      ProcessedFrame frame{address, std::nullopt, {}, {}};
      for (std::size_t m = 0; m < modules->size(); ++m) {
        // Comparing the offset instead of base + size avoids an overflow at the top of the address
        // space; the first test keeps the subtraction from wrapping. With base 0x1000 and size
        // 0x200, 0x11ff is inside and 0x1200 is not.
        if (address < (*modules)[m].base || address - (*modules)[m].base >= (*modules)[m].size)
          continue;
        frame.module = m;
        // A symbol file of the store first; else what the module itself holds.
        symbols::Lookup found;
        if (syms[m]) found = syms[m]->look_up(address - (*modules)[m].base);
        // This replaces the whole lookup, not just the function. It takes the absolute address,
        // where the symbol file takes the offset in the module.
        if (!found.named.function) found = dwarf.look_up(m, address);
        frame.named = std::move(found.named);
        frame.inlines = std::move(found.inlines);
        break;
      }
      // An address in no module still becomes a frame, with nothing but its address.
      thread.frames.push_back(std::move(frame));
    }
    // `i` is also the thread's index in `state.threads`, since each pass pushes exactly one
    // thread.
    if (*exception && (**exception).thread_id == t.id) state.requesting = i;
    state.threads.push_back(std::move(thread));
  }
  if (*exception) state.exception = Exception{reason_text(**exception), (**exception).address};
  Analysis analysis = from_state(state);
  analysis.unread_symbols = std::move(unread);
  return analysis;
}

}  // namespace jvr_crash::analyze
