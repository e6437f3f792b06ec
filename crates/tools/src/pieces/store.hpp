#pragma once
// The piece store of one destination: the piece files and the manifest that ties them to the
// stream they came from, so that a store left by another stream is never joined into this one.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace jvr_tools::pieces {

class Store {
 public:
  // Opens (or makes) the store for `count` pieces of `stream`; a store that was left by another
  // stream, or by another list of it, is emptied first. The error is the system's text.
  static std::expected<std::shared_ptr<Store>, std::string> open(
      const std::filesystem::path& folder, const std::string& stream, std::size_t count);

  // The pieces on disk whose size is the one recorded when they were stored.
  const std::map<std::size_t, std::uint64_t>& stored() const { return stored_; }
  // Records a piece just stored; a failure only costs that piece's reuse.
  void record(std::size_t index, std::uint64_t size);

  explicit Store(std::filesystem::path folder) : folder_(std::move(folder)) {}

 private:
  std::filesystem::path folder_;
  std::map<std::size_t, std::uint64_t> stored_;
  std::mutex lock_;
};

}  // namespace jvr_tools::pieces
