#pragma once
// The last step of a download: the part file takes its final name without ever replacing a
// file that is already there.

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>

#include "jvr_engine/download/error.hpp"
#include "jvr_platform/io_error.hpp"
#include "jvr_platform/rename.hpp"

namespace jvr_engine::download {

using jvr_platform::rename_no_replace;

// How place renames and waits; tests put in their own.
struct PlaceSteps {
  std::function<jvr_platform::IoResult<void>(const std::filesystem::path& from,
                                             const std::filesystem::path& to)>
      rename = rename_no_replace;
  std::function<void(std::chrono::milliseconds)> sleep;  // none: the thread sleeps
};

// Renames the part file to dest, or to the first free numbered variant of dest when dest is
// taken, also when a file takes the chosen name at the last moment. Renames refused by a
// short-lived lock are tried again after 10, 20, 40, 80, 160, 200 and 200 ms. The final path.
std::expected<std::filesystem::path, Error> place(const std::filesystem::path& part,
                                                  const std::filesystem::path& dest,
                                                  const PlaceSteps& steps = {});

}  // namespace jvr_engine::download
