# Writes OUT, a C++ source that holds the built-in file-type icons of DIR (16/NAME.png,
# 32/NAME.png and scalable/NAME.svg for each of NAMES, in set order) for
# fileicons::embedded_icons().
set(arrays "")
set(rows "")
set(n 0)
foreach(name IN LISTS NAMES)
  set(parts "")
  foreach(file "16/${name}.png" "32/${name}.png" "scalable/${name}.svg")
    file(READ "${DIR}/${file}" hex HEX)
    string(LENGTH "${hex}" digits)
    math(EXPR size "${digits} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(APPEND arrays "constexpr std::uint8_t kIcon${n}[] = {${bytes}0};\n")
    string(APPEND parts ", std::span(kIcon${n}, ${size})")
    math(EXPR n "${n} + 1")
  endforeach()
  string(APPEND rows "      EmbeddedIcon{\"${name}\"${parts}},\n")
endforeach()
list(LENGTH NAMES count)
file(WRITE "${OUT}.tmp"
"// Generated from assets/icons/tango at build time; do not edit.\n"
"#include <array>\n#include <cstdint>\n\n"
"#include \"skerrydownloadmanager/fileicons/what.hpp\"\n\n"
"namespace skerrydownloadmanager::fileicons {\nnamespace {\n${arrays}}  // namespace\n\n"
"std::span<const EmbeddedIcon> embedded_icons() {\n"
"  static const std::array<EmbeddedIcon, ${count}> icons{\n${rows}  };\n  return icons;\n}\n\n"
"}  // namespace skerrydownloadmanager::fileicons\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
