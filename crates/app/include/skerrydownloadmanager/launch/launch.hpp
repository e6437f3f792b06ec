#pragma once
// Handing files, folders and addresses to the desktop's default handler.

#include <functional>
#include <string>

namespace skerrydownloadmanager::launch {

// Opens the path or address with xdg-open on a short-lived thread named "launch"; returns at
// once and ignores failures (a missing handler or file opens nothing).
void open(std::string target);

// Runs the work on a new thread of that name and returns at once; when no thread can be
// started, logs a warning and drops the work.
void spawn(const std::string& name, std::function<void()> work);

}  // namespace skerrydownloadmanager::launch
