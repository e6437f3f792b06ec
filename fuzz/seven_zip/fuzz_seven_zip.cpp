// What the 7-Zip console program prints that the extraction reads: the technical listing of a
// 7z or RAR archive (`l -slt -ba`, its standard output), and after a NUL byte the error output
// of a failed run. The listing gives the entries that count as written, the error output the
// failure told (`external::listed_paths`, `external::failure`, the listed entries and the
// archive's path being the names 7-Zip quotes).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "external.hpp"
#include "jvr_fuzz/input.hpp"
#include "kiln_text/utf8.hpp"

namespace {

// A path below the output folder: no root, no empty, "." or ".." part.
bool below_output(std::string_view path) {
  for (;;) {
    const std::size_t end = path.find('/');
    const std::string_view piece = path.substr(0, end);
    if (piece.empty() || piece == "." || piece == "..") return false;
    if (end == std::string_view::npos) return true;
    path.remove_prefix(end + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace external = jvr_extract::external;
  const std::string_view text = jvr_fuzz::text_of(data, size);
  const std::size_t nul = text.find('\0');
  const std::string_view listing = text.substr(0, nul);
  const std::string_view errors =
      nul == std::string_view::npos ? std::string_view{} : text.substr(nul + 1);

  const auto paths = external::listed_paths(listing);
  for (const std::string& path : paths) {
    if (!below_output(path)) std::abort();
    // The folders that lead to an entry are listed with it.
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && !paths.contains(path.substr(0, slash))) std::abort();
  }

  // The extraction's run quotes the archive by the path it was given and the entries listed.
  const external::Quoted quoted{.archive = "/home/user/Downloads/archive.7z", .entries = paths};
  for (const bool password_given : {false, true}) {
    const auto error = external::failure(errors, password_given, quoted);
    if (error.is<jvr_extract::Error::WrongPassword>() && !password_given) std::abort();
    if (error.is<jvr_extract::Error::NeedsPassword>() && password_given) std::abort();
    // A damaged archive is told by one line of text the user reads.
    if (const auto* damaged = error.get<jvr_extract::Error::Damaged>()) {
      const std::string_view told = damaged->text;
      if (told.empty() || told.find('\n') != std::string_view::npos ||
          !kiln_text::valid_utf8(told)) {
        std::abort();
      }
    }
  }
  return 0;
}
