/*
 * Derives facts about a command from its fields alone.
 */
#include "jvr_ipc/command.hpp"

#include <algorithm>

namespace jvr_ipc {

bool LinksPart::valid() const {
  const auto name_char = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  };
  // The index counts from zero: with count 3 it runs from 0 to 2.
  return !batch.empty() && batch.size() <= 64 && std::ranges::all_of(batch, name_char) &&
         count >= 1 && count <= 256 && index < count;
}

bool Command::wants_reply() const {
  // Optionals count by presence: api set to false still wants a reply.
  return query || api || action || pair || video_lookup || video_poll || video_pick;
}

bool Command::waits_for_refusal() const {
  return (url.has_value() || !links.empty() || links_part.has_value()) && !wants_reply() &&
         !from_remote;
}

}  // namespace jvr_ipc
