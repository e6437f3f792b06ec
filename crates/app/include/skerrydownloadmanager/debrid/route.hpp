#pragma once
// The routing of links through debrid accounts, as the new-download road asks it. No account
// can be signed in here yet, so no address goes through one.

#include <optional>
#include <string>

#include "jvr_engine/url/url.hpp"
#include "jvr_ipc/command.hpp"

namespace skerrydownloadmanager::debrid {

struct Route {
  // The label of the account the address would go through.
  std::optional<std::string> through(const jvr_engine::url::Url&) const { return std::nullopt; }
};

// The browser already started this download: it handed over a type or a size.
inline bool browser_started(const jvr_ipc::Command& command) {
  return command.mime.has_value() || command.size.has_value();
}

}  // namespace skerrydownloadmanager::debrid
