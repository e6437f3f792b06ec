# Writes OUT, a C++ source that holds the built-in row images DIR/NAME.png for each of NAMES
# for chrome::silk_images().
set(arrays "")
set(rows "")
set(n 0)
foreach(name IN LISTS NAMES)
  file(READ "${DIR}/${name}.png" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "constexpr std::uint8_t kImage${n}[] = {${bytes}0};\n")
  string(APPEND rows "      {\"${name}\", \"bytes://../assets/icons/silk/${name}.png\", std::span(kImage${n}, ${size})},\n")
  math(EXPR n "${n} + 1")
endforeach()
file(WRITE "${OUT}.tmp"
"// Generated from assets/icons/silk at build time; do not edit.\n"
"#include <array>\n#include <cstdint>\n\n"
"#include \"chrome/silk_images.hpp\"\n\n"
"namespace skerrydownloadmanager::chrome {\nnamespace {\n${arrays}}  // namespace\n\n"
"std::span<const SilkImage> silk_images() {\n"
"  static const std::array<SilkImage, ${n}> images{{\n${rows}  }};\n  return images;\n}\n\n"
"}  // namespace skerrydownloadmanager::chrome\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
