#pragma once
// The gallery job's thread: the engine's fetch of the listed files, then gallery-dl's own run.

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "jvr_tools/gallery_job.hpp"

namespace jvr_tools::gallery {

struct ByEngine {
  streams::Engine engine;
  std::string agent;
};

// What the thread keeps until the job ends.
struct RunInput {
  std::optional<ByEngine> engine;
  Installed program;
  std::string page;
  std::filesystem::path folder;
  proc::Args listing;
  proc::Args download;
  std::optional<proc::CookieFile> cookie_file;
  std::shared_ptr<Shared> shared;
  std::shared_ptr<video::Slot> process;
  std::shared_ptr<streams::Current> current;
  std::shared_ptr<std::atomic<bool>> by_helper;
  OnFile on_file;
};

void run(RunInput& input);

}  // namespace jvr_tools::gallery
