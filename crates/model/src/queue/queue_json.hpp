#pragma once
// The JSON form of queues and schedules in the list file.

#include "kiln_json/reader.hpp"
#include "kiln_json/writer.hpp"
#include "skerrydownloadmanager/queue/queue.hpp"

namespace skerrydownloadmanager::queue {

void write_queue(kiln_json::Writer& w, const Queue& q);
bool read_queue(kiln_json::Reader& r, Queue& out);

}  // namespace skerrydownloadmanager::queue
