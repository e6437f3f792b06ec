#pragma once
// What a service says about a cloud torrent.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "jvr_debrid/fault.hpp"

namespace jvr_debrid::torrents {

// One file of a torrent the service has finished.
struct RemoteFile {
  std::string path;  // inside the torrent, "/" between folders; empty when the service gave none
  std::uint64_t size = 0;  // 0 when unknown
  std::string link;        // where the file is fetched from
  bool operator==(const RemoteFile&) const = default;
};

class Status {
 public:
  // Still preparing; the stage is shown as it is.
  struct Working {
    std::string stage;
    std::optional<float> progress;
    bool operator==(const Working&) const = default;
  };
  struct Ready {
    std::string name;
    std::vector<RemoteFile> files;
    bool operator==(const Ready&) const = default;
  };
  // The service gave the torrent up.
  struct Failed {
    ServiceFault fault;
    bool operator==(const Failed&) const = default;
  };
  using Variant = std::variant<Working, Ready, Failed>;

  Status(Working v) : value_(std::move(v)) {}
  Status(Ready v) : value_(std::move(v)) {}
  Status(Failed v) : value_(std::move(v)) {}

  const Variant& value() const { return value_; }
  template <class V>
  const V* get_if() const {
    return std::get_if<V>(&value_);
  }
  bool operator==(const Status&) const = default;

 private:
  Variant value_;
};

}  // namespace jvr_debrid::torrents
