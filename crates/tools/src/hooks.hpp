#pragma once
// What a test build takes from the environment in place of the publishers' services and keys,
// and only in the off-screen test mode. A build without JVR_TEST_HOOKS has none of it.

#include <optional>
#include <string>

namespace jvr_tools::hooks {

// The scheme and authority that stand in for every release service ("https://127.0.0.1:4443").
std::optional<std::string> release_base();
// The key block that stands in for every publisher's key.
std::optional<std::string> release_keys();
// The address the video-server prober's client is built for, and the video servers' host suffix.
std::optional<std::string> video_base();
std::optional<std::string> video_suffix();
// The update feed's address (JVR_UPDATE_FEED), read in every mode of a test build.
std::optional<std::string> update_feed();
// The install kind's word (JVR_TEST_INSTALL_KIND), off-screen only.
std::optional<std::string> install_kind();

}  // namespace jvr_tools::hooks
