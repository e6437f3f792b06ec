#pragma once
// The routing of one address through the debrid account that takes it, as the new-download
// road and the file-information window ask it. Made fresh for each use; a default one routes
// nothing. Include only in asynchronous code: the registry brings Asio with it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "jvr_debrid/debrid.hpp"
#include "jvr_engine/url/url.hpp"
#include "jvr_ipc/command.hpp"

namespace skerrydownloadmanager::debrid {

struct Route {
  // Shares the controller's sessions and host lists.
  jvr_debrid::Debrid debrid;
  // (id, user name) of every configured account, enabled or not; for labels only.
  std::shared_ptr<const std::vector<std::pair<std::uint64_t, std::string>>> accounts;
  // The setting debrid_on when the route was made.
  bool on = false;

  // The label of the account the address would go through: the service's name, with the
  // account's user name in a left-to-right isolate when it has one.
  std::optional<std::string> through(const jvr_engine::url::Url& address) const;
  // The unlocker to hand the transfer engine, unless the download is `direct` (not through an
  // account) or routing is off. While accounts are being handed over, one that waits for their
  // host lists.
  std::shared_ptr<const jvr_engine::unlock::Unlocker> unlocker(const jvr_engine::url::Url& address,
                                                               bool direct) const;
};

// The browser already started this download: it handed over a type or a size.
inline bool browser_started(const jvr_ipc::Command& command) {
  return command.mime.has_value() || command.size.has_value();
}

}  // namespace skerrydownloadmanager::debrid
