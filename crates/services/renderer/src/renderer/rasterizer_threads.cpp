#include <cstdlib>

#include "skerrydownloadmanager/renderer/run.hpp"

namespace skerrydownloadmanager::renderer {

void few_rasterizer_threads() {
  // Mesa's llvmpipe starts one rasterizer thread per core and wakes them all for every scene,
  // while a frame of this program redraws a few changed rows: on a 15-core machine the wakes
  // cost a download's frames more than the whole list's drawing. The user's own count stays.
  ::setenv("LP_NUM_THREADS", "2", 0);
}

}  // namespace skerrydownloadmanager::renderer
