#pragma once
// Frame names from what the machine has: each module's own symbol tables and, where present,
// its debug information (in the image or in the system's build-id debug folder), read by
// elfutils' libdwfl. A module's file is used only when its build id is the dumped one.

#include <cstdint>
#include <memory>
#include <vector>

#include "jvr_crash/analyze/minidump.hpp"
#include "jvr_crash/symbols/sym_file.hpp"

namespace jvr_crash::analyze {

class DwarfNames {
 public:
  DwarfNames(const Minidump& dump, const std::vector<DumpModule>& modules);
  ~DwarfNames();
  DwarfNames(const DwarfNames&) = delete;
  DwarfNames& operator=(const DwarfNames&) = delete;

  // The function at `address` of module `index`, its line and the calls inlined there
  // (innermost first); empty where the module names nothing there.
  symbols::Lookup look_up(std::size_t index, std::uint64_t address) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace jvr_crash::analyze
