# Writes OUT, a C++ source that holds the remote-control page's files (PAGE/index.html,
# app.js, app.css, manifest.webmanifest and the drawn ICON) for jvr_remote::http::asset().
set(arrays "")
set(table "")
set(index 0)
# Each entry: path|file|content type.
foreach(entry "/|${PAGE}/index.html|text/html; charset=utf-8"
              "/app.js|${PAGE}/app.js|text/javascript; charset=utf-8"
              "/app.css|${PAGE}/app.css|text/css; charset=utf-8"
              "/icon.png|${ICON}|image/png"
              "/manifest.webmanifest|${PAGE}/manifest.webmanifest|application/manifest+json")
  string(REGEX REPLACE "^([^|]*)[|]([^|]*)[|](.*)$" "\\1" path "${entry}")
  string(REGEX REPLACE "^([^|]*)[|]([^|]*)[|](.*)$" "\\2" file "${entry}")
  string(REGEX REPLACE "^([^|]*)[|]([^|]*)[|](.*)$" "\\3" type "${entry}")
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR bytes "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," chars "${hex}")
  string(APPEND arrays "constexpr char kFile${index}[] = {${chars}0};\n")
  string(APPEND table "    {\"${path}\", \"${type}\", {kFile${index}, ${bytes}}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUT}.tmp"
"// Generated from crates/remote/page at build time; do not edit.\n"
"#include \"page.hpp\"\n\n"
"namespace jvr_remote::http {\nnamespace {\n${arrays}}  // namespace\n\n"
"std::span<const Asset> assets() {\n"
"  static constexpr Asset kAssets[] = {\n${table}  };\n"
"  return kAssets;\n}\n\n"
"}  // namespace jvr_remote::http\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
