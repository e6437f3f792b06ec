# Writes OUT, a C++ source that holds the bytes of each theme file of THEMES (id=path pairs,
# in built-in order) and lists them through themefile::embedded().
set(arrays "")
set(rows "")
set(n 0)
foreach(pair IN LISTS THEMES)
  string(REGEX MATCH "^[^=]*" id "${pair}")
  string(REGEX REPLACE "^[^=]*=" "" file "${pair}")
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "constexpr unsigned char kFile${n}[] = {${bytes}0};\n")
  string(APPEND rows "      EmbeddedFile{\"${id}\", text(kFile${n}, ${size})},\n")
  math(EXPR n "${n} + 1")
endforeach()
file(WRITE "${OUT}.tmp"
"// Generated from assets/themes at build time; do not edit.\n"
"#include <array>\n\n"
"#include \"skerrydownloadmanager/theme/themefile.hpp\"\n\n"
"namespace skerrydownloadmanager::theme::embedded {\nnamespace {\n${arrays}}  // namespace\n}  // namespace skerrydownloadmanager::theme::embedded\n\n"
"namespace skerrydownloadmanager::themefile {\n\n"
"namespace {\nstd::string_view text(const unsigned char* bytes, std::size_t size) {\n"
"  return {reinterpret_cast<const char*>(bytes), size};\n}\n}  // namespace\n\n"
"std::span<const EmbeddedFile> embedded() {\n  using namespace theme::embedded;\n"
"  static const std::array<EmbeddedFile, ${n}> files{\n${rows}  };\n  return files;\n}\n\n"
"}  // namespace skerrydownloadmanager::themefile\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
