#pragma once
// "rss.json": the store as pretty JSON in its fixed key order, read strictly, and set aside
// rather than overwritten when it cannot be taken.

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "kiln_os/io_error.hpp"
#include "skerrydownloadmanager/rss/store.hpp"

namespace skerrydownloadmanager::rss {

// The store as the file holds it.
std::string encode(const Store& store);
// The store a file's text holds, its ids and interval corrected; the reader's error otherwise.
std::expected<Store, std::string> decode(std::string_view text);

// What the start found.
struct Loaded {
  Store store;
  // Set when a file could not be taken nor set aside: saving it would lose it.
  std::optional<std::string> hold;
  // The sentence that tells the user a file that could not be taken was set aside.
  std::optional<std::string> recovery;
};

// The file system steps of the start, replaceable for checks.
struct LoadSteps {
  // The text, none for a missing file, or the read error's text.
  std::function<std::expected<std::optional<std::string>, std::string>(
      const std::filesystem::path&)>
      read;
  std::function<kiln_os::IoResult<void>(const std::filesystem::path& from,
                                        const std::filesystem::path& to)>
      rename;
  static LoadSteps system();
};

// The start-up read of the file at the path: a store, empty when there is none to take.
Loaded load(const std::optional<std::filesystem::path>& path,
            const LoadSteps& steps = LoadSteps::system());

// The saver's write: the folder made, the bytes synced and renamed over the file.
kiln_os::IoResult<void> write(const std::filesystem::path& path, std::string_view bytes);

}  // namespace skerrydownloadmanager::rss
