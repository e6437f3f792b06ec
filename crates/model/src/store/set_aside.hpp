#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace skerrydownloadmanager::store {

// What stands in the list's place and can hold no list (a FIFO, a device, a folder, a file
// larger than any list) is moved to a free `<name>.bad`, private to the user, so that the run's
// own list can be saved in its place. The sentence says what it was and where it is kept; none
// when it is a list that could not be read for another reason, or it could not be moved.
std::optional<std::string> set_aside_unreadable(const std::filesystem::path& list);

}  // namespace skerrydownloadmanager::store
