// gallery-dl's listing of the files it would save ("JVRG <address>\t<path>" lines) as the
// gallery job reads it from the helper's output: the first line is the gallery's folder, the
// rest what gallery-dl printed.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "gallery/listing.hpp"
#include "jvr_fuzz/input.hpp"
#include "jvr_fuzz/temp_file.hpp"
#include "jvr_tools/gallery_job.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace gallery = jvr_tools::gallery;
  const auto [first, output] = jvr_fuzz::first_line(jvr_fuzz::text_of(data, size));
  const std::filesystem::path folder(first);
  const jvr_fuzz::TempFile input("stdout", reinterpret_cast<const std::uint8_t*>(output.data()),
                                 output.size());
  const int fd = ::open(input.path().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  const auto listed = gallery::listed_in(fd, folder);
  ::close(fd);
  // Every file lies below the folder, and its name is the engine's to use.
  for (const auto& [address, path] : listed) {
    if (address.scheme() != "http" && address.scheme() != "https") std::abort();
    const auto below = path.lexically_relative(folder.lexically_normal());
    if (folder.is_absolute() && (below.empty() || *below.begin() == "..")) std::abort();
    (void)gallery::name_of(address);
  }
  return 0;
}
