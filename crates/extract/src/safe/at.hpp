#pragma once
// File-system steps relative to an opened folder, none of which follows a link.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "kiln_os/io_error.hpp"
#include "kiln_os/unique_fd.hpp"

namespace jvr_extract::safe::at {

// A folder reached below an opened one, or the news that a link stood on the way.
struct Reached {
  kiln_os::UniqueFd fd;
  bool through_link = false;
};

// Opens each component of rel below dir as a folder, making missing ones when create is set.
kiln_os::IoResult<Reached> open_dirs(int dir, const std::filesystem::path& rel, bool create);

// Whether anything, a dangling link included, has that name in dir.
bool exists(int dir, const std::string& name);

// Creates a new file for writing, taking the next numbered name while the name is taken.
kiln_os::IoResult<kiln_os::UniqueFd> create_file(int dir, const std::string& name);

// Renames without ever replacing: the next numbered name while the wanted one is taken. The
// name used; renamed tells whether it is a numbered one.
struct Placed {
  std::string name;
  bool renamed = false;
};
kiln_os::IoResult<Placed> rename_free(int from_dir, const std::string& from, int to_dir,
                                      const std::string& wanted);

// The names in an opened folder, in the system's order.
kiln_os::IoResult<std::vector<std::string>> list(int dir);

// Removes name in dir with everything below it, not following links.
kiln_os::IoResult<void> remove_tree(int dir, const std::string& name);

}  // namespace jvr_extract::safe::at
