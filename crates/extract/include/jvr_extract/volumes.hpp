#pragma once
// The volumes of split archives, told apart by their names.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace jvr_extract::volumes {

enum class Naming : std::uint8_t {
  Part,      // base.part01.rar
  OldRar,    // base.rar, base.r00, base.r01 ...
  Numbered,  // base.7z.001, base.zip.001
};

struct VolumeKey {
  std::string base;  // the name's beginning in its own spelling; may be empty
  std::uint32_t number = 0;
  Naming naming = Naming::Part;

  bool operator==(const VolumeKey&) const = default;
};

// The name read, ASCII letter case ignored, as one volume of a split archive: part volumes
// count from their digits, base.rar is 1 and base.rNN is NN + 2, numbered volumes count from
// their three digits. None for any other name.
std::optional<VolumeKey> volume_key(std::string_view name);

}  // namespace jvr_extract::volumes
