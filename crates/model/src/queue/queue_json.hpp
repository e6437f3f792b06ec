#pragma once
// The JSON form of queues and schedules in the list file.

#include "json/reader.hpp"
#include "json/writer.hpp"
#include "skerrydownloadmanager/queue/queue.hpp"

namespace skerrydownloadmanager::queue {

void write_queue(json::Writer& w, const Queue& q);
bool read_queue(json::Reader& r, Queue& out);

}  // namespace skerrydownloadmanager::queue
