#pragma once
// The body of one look-up thread.

#include <atomic>
#include <memory>
#include <string>

#include "skerrydownloadmanager/videolookup/lookups.hpp"

namespace skerrydownloadmanager::videolookup {

struct Job {
  std::string address;
  jvr_tools::proc::FromBrowser context;
  SharedFound found;
  jvr_tools::video::InfoSlot info;
  std::shared_ptr<std::atomic<int>> running;
  Tools tools;
};

// Lowers the running count when it ends, however it ends.
void run(Job job);

}  // namespace skerrydownloadmanager::videolookup
