# Writes OUT, a C++ source that holds the built-in icon sets of DIR (SET/SIZE/FILE for each of
# SETS, PNG and SVG files only) for themeicons::embedded_set_files().
set(arrays "")
set(rows "")
set(n 0)
foreach(set IN LISTS SETS)
  file(GLOB_RECURSE files RELATIVE "${DIR}/${set}" "${DIR}/${set}/*.svg" "${DIR}/${set}/*.png")
  list(SORT files)
  foreach(rel IN LISTS files)
    string(REGEX MATCH "^([0-9]+)/([^/]+)$" match "${rel}")
    if(NOT match)
      continue()
    endif()
    set(size "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_2}")
    file(READ "${DIR}/${set}/${rel}" hex HEX)
    string(LENGTH "${hex}" digits)
    math(EXPR bytes_count "${digits} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(APPEND arrays "constexpr std::uint8_t kFile${n}[] = {${bytes}0};\n")
    string(APPEND rows "      {\"${set}\", ${size}, \"${name}\", std::span(kFile${n}, ${bytes_count})},\n")
    math(EXPR n "${n} + 1")
  endforeach()
endforeach()
file(WRITE "${OUT}.tmp"
"// Generated from assets/icons/sets at build time; do not edit.\n"
"#include <array>\n#include <cstdint>\n\n"
"#include \"themeicons/embedded.hpp\"\n\n"
"namespace skerrydownloadmanager::themeicons {\nnamespace {\n${arrays}}  // namespace\n\n"
"std::span<const EmbeddedFile> embedded_set_files() {\n"
"  static const std::array<EmbeddedFile, ${n}> files{{\n${rows}  }};\n  return files;\n}\n\n"
"}  // namespace skerrydownloadmanager::themeicons\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
