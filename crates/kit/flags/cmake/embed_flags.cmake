# Writes OUT, a C++ source that holds every DIR/ID.svg for flags::svg(ID), by file name.
file(GLOB files RELATIVE "${DIR}" "${DIR}/*.svg")
list(SORT files)
set(arrays "")
set(rows "")
set(n 0)
foreach(rel IN LISTS files)
  string(REGEX REPLACE "\\.svg$" "" id "${rel}")
  file(READ "${DIR}/${rel}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR bytes_count "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "constexpr std::uint8_t kFlag${n}[] = {${bytes}0};\n")
  string(APPEND rows "      {\"${id}\", std::span<const std::uint8_t>(kFlag${n}, ${bytes_count})},\n")
  math(EXPR n "${n} + 1")
endforeach()
file(WRITE "${OUT}.tmp"
"// Generated from assets/flags at build time; do not edit.\n"
"#include <array>\n#include <cstdint>\n\n"
"#include \"skerrydownloadmanager/flags/flags.hpp\"\n\n"
"namespace skerrydownloadmanager::flags {\nnamespace {\n${arrays}}  // namespace\n\n"
"std::span<const Flag> all() {\n"
"  static const std::array<Flag, ${n}> flags{{\n${rows}  }};\n  return flags;\n}\n\n"
"}  // namespace skerrydownloadmanager::flags\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
