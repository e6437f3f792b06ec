// A downloaded TAR archive, bare or inside gzip or xz, extracted as the program extracts it
// (libarchive's TAR reader behind the program's safe writer), into the folder it lies in,
// within the extraction queue's own limits. Its name is the one the program reads a TAR by:
// ".tar.xz" for xz bytes, ".tar.gz" for the rest (a bare TAR is known by its head). Inputs the
// program takes for another format are left to that format's target.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "jvr_extract/extract.hpp"
#include "jvr_extract/records.hpp"
#include "jvr_fuzz/extraction.hpp"
#include "jvr_fuzz/temp_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace std::string_view_literals;
  const auto head = std::as_bytes(std::span(data, size));
  constexpr auto kXz =
      "\xFD"
      "7zXZ\x00"sv;
  const bool xz = size >= kXz.size() &&
                  std::string_view(reinterpret_cast<const char*>(data), kXz.size()) == kXz;
  const std::string_view name = xz ? "archive.tar.xz" : "archive.tar.gz";
  const auto kind = jvr_extract::from_head(head, name);
  if (kind != jvr_extract::Kind::Tar && kind != jvr_extract::Kind::TarGz &&
      kind != jvr_extract::Kind::TarXz) {
    return 0;
  }
  const jvr_fuzz::TempFile archive(name, data, size);
  jvr_fuzz::extract_as_queued(archive, size);
  return 0;
}
