#pragma once
// What the host does with one message: the first rule that applies decides the reply.

#include <string>
#include <string_view>

#include "jvr_browser/capture_rules.hpp"
#include "skerrydownloadmanager_nmhost/host.hpp"
#include "skerrydownloadmanager_nmhost/message.hpp"
#include "skerrydownloadmanager_nmhost/reply.hpp"

namespace skerrydownloadmanager_nmhost {

Reply answer(const Message& message, const jvr_browser::capture::CaptureRules& rules,
             std::string_view browser, const Host& host);

// The reply to a greeting: the version and the capture settings for this browser.
Reply settings_reply(const jvr_browser::capture::CaptureRules& rules, std::string_view browser);

// The log text for a download left to the browser.
std::string left_line(std::string_view browser, std::string_view site, std::string_view name,
                      std::string_view reason, bool is_private);

}  // namespace skerrydownloadmanager_nmhost
