#pragma once
// The verdict over the browsers' host registrations, for the parts of this folder.

#include "jvr_browser/host_folders.hpp"

namespace skerrydownloadmanager::extension {

jvr_browser::browsers::Registration registration();

}  // namespace skerrydownloadmanager::extension
