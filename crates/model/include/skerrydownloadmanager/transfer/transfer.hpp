#pragma once
// Lists of addresses in and out: pasted text, text files, saved pages and EF2 exports read
// into rows for the link grabber; the download list written as plain text or EF2.

#include <cstdint>
#include <filesystem>
#include <future>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kiln_atomic/atomic_write.hpp"
#include "skerrydownloadmanager/model/item.hpp"

namespace skerrydownloadmanager::transfer {

// The largest list file read: 64 MiB.
inline constexpr std::uint64_t kListLimit = 67108864;

struct Imported {
  std::string url;
  std::optional<std::string> referer;
  std::optional<std::string> cookie;
  std::optional<std::string> user_agent;
  std::optional<std::string> package;   // Click'n'Load only
  std::optional<std::string> password;  // Click'n'Load only
  bool private_window = false;
  bool click_n_load = false;
  bool operator==(const Imported&) const = default;
};

struct ListRead {
  struct TooLarge {
    std::uint64_t size = 0;
    bool operator==(const TooLarge&) const = default;
  };
  struct Failed {
    std::string error;
    bool operator==(const Failed&) const = default;
  };
  std::variant<std::vector<Imported>, TooLarge, Failed> value;
  bool operator==(const ListRead&) const = default;
};

// The rows of a text: its EF2 entries when it has any, else every address and magnet link
// found in it, each once, in the order found.
std::vector<Imported> import(std::string_view text);
// Blocking: run it off the UI thread.
ListRead read_list(const std::filesystem::path& path);
// The info hash of a magnet link, in lower case.
std::optional<std::string> magnet_hash(std::string_view text);

// What the user is told of a read: none when it found rows.
std::optional<std::string> read_message(const std::filesystem::path& path, const ListRead& read);

// Files being read on worker threads, and their answers.
class Importing {
 public:
  void start(std::filesystem::path path);
  // Moves the reads that have answered to `answered`, in the order they were started.
  void finished();
  bool pending() const { return !pending_.empty(); }
  // The file read first among those still being read.
  const std::filesystem::path* first_pending() const {
    return pending_.empty() ? nullptr : &pending_.front().first;
  }
  std::vector<std::pair<std::filesystem::path, ListRead>> answered;

 private:
  std::vector<std::pair<std::filesystem::path, std::future<ListRead>>> pending_;
};

enum class Format : std::uint8_t { PlainText, Ef2 };

struct ExportChoice {
  Format format = Format::Ef2;
  // Cookies can sign in to the site: they go into a file only when the user asks.
  bool cookies = false;
};

// The whole list in list order, lines ending in CR LF.
std::string export_text(std::span<const model::Item> items, ExportChoice choice);
// Writes the export by replacing the file at once: a failed export leaves an older file at
// the path as it was. The error is the user's sentence for the "Export" notice.
std::optional<std::string> export_to(const std::filesystem::path& path,
                                     std::span<const model::Item> items, ExportChoice choice);
std::optional<std::string> export_to(kiln_atomic::AtomicFs& fs, const std::filesystem::path& path,
                                     std::span<const model::Item> items, ExportChoice choice);

}  // namespace skerrydownloadmanager::transfer
