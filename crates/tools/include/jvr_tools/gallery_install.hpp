#pragma once
// gallery-dl's install from its publisher's latest release. Brings Asio with it.

#include "jvr_tools/gallery.hpp"
#include "jvr_tools/install.hpp"

namespace jvr_tools::gallery {

asio::awaitable<std::expected<Installed, Error>> install_latest(
    std::filesystem::path tools, jvr_engine::download::Options options,
    std::shared_ptr<Progress> progress = nullptr);

}  // namespace jvr_tools::gallery
