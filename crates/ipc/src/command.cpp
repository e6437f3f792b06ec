#include "jvr_ipc/command.hpp"

namespace jvr_ipc {

bool Command::wants_reply() const {
  return query || api || action || pair || video_lookup || video_poll || video_pick;
}

}  // namespace jvr_ipc
