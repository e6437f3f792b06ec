#pragma once
// A reader of the minidumps the monitor writes: the header and stream directory, and the
// thread, module, memory, exception, system, thread-name and maps streams. It reads a copy of
// the bytes it keeps; every stream is checked against their bounds.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace jvr_crash::analyze {

struct Location {
  std::uint32_t size = 0;
  std::uint32_t rva = 0;
};

struct DumpThread {
  std::uint32_t id = 0;
  std::uint64_t stack_start = 0;
  Location stack;
  Location context;
};

// The module list's name of the kernel's vDSO, which has no file.
inline constexpr std::string_view kVdso = "[vdso]";

struct DumpModule {
  std::uint64_t base = 0;
  std::uint32_t size = 0;
  std::string path;
  std::optional<std::string> version;   // the file version, four numbers joined by "."
  std::optional<std::string> debug_id;  // from an ELF build id, in Breakpad's text form
  std::vector<std::uint8_t> build_id;   // that build id whole, empty when the dump has none
};

struct DumpException {
  std::uint32_t thread_id = 0;
  std::uint32_t code = 0;   // the signal, or the requested dump's code
  std::uint32_t flags = 0;  // the signal's code
  std::uint64_t address = 0;
  Location context;
};

struct DumpSystem {
  std::uint16_t arch = 0;
  std::uint32_t platform = 0;
  std::uint32_t cpu_count = 0;
  std::string os_version;  // major.minor.build and the service text
  std::string cpu_info;
};

class Minidump {
 public:
  // The error says what is wrong with the header or the directory.
  static std::expected<Minidump, std::string> open(std::vector<std::uint8_t> bytes);

  std::optional<Location> stream(std::uint32_t type) const;
  std::expected<std::vector<DumpThread>, std::string> threads() const;
  std::expected<std::vector<DumpModule>, std::string> modules() const;
  std::expected<DumpSystem, std::string> system() const;
  // None when the dump has no exception stream.
  std::expected<std::optional<DumpException>, std::string> exception() const;
  // Thread id and name, for the threads the dump names.
  std::vector<std::pair<std::uint32_t, std::string>> thread_names() const;
  std::string maps() const;
  // `size` bytes at `address` of the dumped process, when a memory range holds them all.
  std::optional<std::span<const std::uint8_t>> memory(std::uint64_t address,
                                                      std::size_t size) const;
  // The bytes of a location, or none when it lies outside the dump.
  std::optional<std::span<const std::uint8_t>> at(Location where) const;

 private:
  explicit Minidump(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  struct Range {
    std::uint64_t start = 0;
    std::uint64_t size = 0;
    std::uint64_t rva = 0;
  };
  std::vector<std::uint8_t> bytes_;
  std::vector<std::pair<std::uint32_t, Location>> directory_;
  std::vector<Range> ranges_;
  std::optional<std::string> string_at(std::uint64_t rva) const;
};

// The reader's names of a dump's operating system and CPU family.
std::string_view os_name(std::uint32_t platform);
std::string_view cpu_name(std::uint16_t arch);
// "SIGSEGV /SEGV_MAPERR", or "simulated exception 0x0cca11ed" for a dump asked for.
std::string reason_text(const DumpException& exception);

}  // namespace jvr_crash::analyze
