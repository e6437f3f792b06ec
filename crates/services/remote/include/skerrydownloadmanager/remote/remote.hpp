#pragma once
// The program's side of the remote control: starting the service from the settings, the
// extra Host names of this run and the advertised address.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "jvr_ipc/server.hpp"
#include "jvr_remote/remote.hpp"
#include "skerrydownloadmanager/settings/settings.hpp"

namespace jvr_engine::rt {
class Runtime;
}

namespace skerrydownloadmanager::remote {

// The service for the data folder, applied with the settings; none without a data folder.
std::optional<jvr_remote::Remote> start(const settings::Settings& settings, jvr_ipc::Sink sink,
                                        std::shared_ptr<jvr_engine::rt::Runtime> runtime);
// The service's configuration from the settings and this run's extra Host names.
jvr_remote::Config config(const settings::Settings& settings);
// This run's extra Host names, comma-separated; only the first call counts, and it wins over
// JVR_REMOTE_HOSTS.
void set_hosts(std::string_view text);
// The names of a host list text: trimmed, lower case, empty pieces dropped.
std::vector<std::string> host_list(std::string_view text);
// JVR_REMOTE_URL when it is an https address.
std::optional<std::string> public_url();

}  // namespace skerrydownloadmanager::remote
