#pragma once
// The tick's decisions about the desktop, as plain functions of the list and the settings.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "jvr_platform/taskbar_list.hpp"
#include "skerrydownloadmanager/model/item.hpp"

namespace skerrydownloadmanager::app {

// The running downloads' share done, over those of known size (each one's bytes capped at its
// size), and how many run. No bar without a running download of known size, or when their
// sizes add up to 0. Only the rows of `items` at the positions `live` are looked at: those a
// frame keeps as running, so that a long list of finished rows is not walked.
jvr_platform::TaskbarProgress taskbar_state(std::span<const model::Item> items,
                                            std::span<const std::size_t> live);

// The copied text as a download address: none when it holds white space, is no absolute
// address of a scheme the engine downloads, or names a file whose type the clipboard leaves
// alone (`auto_types`: the user's file types).
std::optional<std::string> copied_address(std::string_view text, std::string_view auto_types);

}  // namespace skerrydownloadmanager::app
