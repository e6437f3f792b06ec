# Writes OUT, a C++ source that holds the program's own picture (DIR/jvr-48.png and
# DIR/jvr-32.png) for winui::app_picture_48() and app_picture_32().
set(arrays "")
foreach(size 48 32)
  file(READ "${DIR}/jvr-${size}.png" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR bytes_${size} "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "constexpr std::uint8_t kPicture${size}[] = {${bytes}0};\n")
endforeach()
file(WRITE "${OUT}.tmp"
"// Generated from assets/icons/app at build time; do not edit.\n"
"#include <cstdint>\n\n"
"#include \"skerrydownloadmanager/winui/links.hpp\"\n\n"
"namespace skerrydownloadmanager::winui {\nnamespace {\n${arrays}}  // namespace\n\n"
"std::span<const std::uint8_t> app_picture_48() {\n  return {kPicture48, ${bytes_48}};\n}\n\n"
"std::span<const std::uint8_t> app_picture_32() {\n  return {kPicture32, ${bytes_32}};\n}\n\n"
"}  // namespace skerrydownloadmanager::winui\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
