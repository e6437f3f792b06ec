#pragma once
// The queue between threads is kiln's; the channel's users know it by these names.

#include "kiln_queue/channel.hpp"

namespace jvr_ipc {

using kiln_queue::make_channel;
using kiln_queue::Receiver;
using kiln_queue::RecvError;
using kiln_queue::Sender;

}  // namespace jvr_ipc
