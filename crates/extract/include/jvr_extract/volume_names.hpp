#pragma once
// The names of split archives' volumes: which volume of which set a file name is. A library of
// its own, without the archive readers, so that filing a download by its name maps none of them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace jvr_extract::volumes {

enum class Naming : std::uint8_t {
  Part,      // base.part01.rar
  OldRar,    // base.rar, base.r00, base.r01 ...
  Numbered,  // base.7z.001, base.zip.001
  InfoZip,   // base.z01, base.z02 ... and last base.zip, which holds the directory
};

struct VolumeKey {
  std::string base;  // the name's beginning in its own spelling; may be empty
  std::uint32_t number = 0;
  Naming naming = Naming::Part;

  bool operator==(const VolumeKey&) const = default;
};

// The name read, ASCII letter case ignored, as one volume of a split archive: part volumes
// count from their digits, base.rar is 1 and base.rNN is NN + 2, numbered volumes count from
// their three digits, Info-ZIP parts base.zNN from NN (their last part, base.zip, has no number
// its name tells). None for any other name.
std::optional<VolumeKey> volume_key(std::string_view name);

// The name of the archive a volume's set makes (base.rar, base.7z, base.zip), by which the set
// is filed as one; none for a name that is no volume.
std::optional<std::string> set_name(std::string_view name);

}  // namespace jvr_extract::volumes
