#pragma once
// Records that other parts of the program own and the settings only carry. They stay here until
// their owners' libraries hold them; each keeps the JSON form its owner gives it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jvr_tools/subs.hpp"
#include "skerrydownloadmanager/categories/category.hpp"
#include "skerrydownloadmanager/regional/regional.hpp"

namespace skerrydownloadmanager::renderer {

// The drawing interface the user chose.
enum class Api : std::uint8_t { OpenGl, Direct3D, Vulkan, Metal };

}  // namespace skerrydownloadmanager::renderer
