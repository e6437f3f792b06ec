#pragma once
// The file name of an address that came from outside.

#include <string>

#include "jvr_engine/url/url.hpp"
#include "jvr_ipc/command.hpp"

namespace skerrydownloadmanager::app {

// The command's name, else one derived from the address, its type and title; cleaned.
std::string outside_name(const jvr_engine::url::Url& address, const jvr_ipc::Command& command);

}  // namespace skerrydownloadmanager::app
