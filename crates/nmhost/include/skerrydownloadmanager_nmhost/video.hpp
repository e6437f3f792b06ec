#pragma once
// The video button's quality menu, relayed between the extension and the GUI program.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "jvr_browser/capture_rules.hpp"
#include "jvr_ipc/api.hpp"
#include "jvr_ipc/client.hpp"
#include "skerrydownloadmanager_nmhost/command.hpp"
#include "skerrydownloadmanager_nmhost/host.hpp"
#include "skerrydownloadmanager_nmhost/message.hpp"

namespace skerrydownloadmanager_nmhost {

enum class MenuAsk : std::uint8_t { Lookup, Poll, Pick };

namespace video_limits {
inline constexpr std::size_t kMaxToken = 128;
inline constexpr std::size_t kMaxTitle = 300;
inline constexpr auto kPollEvery = std::chrono::milliseconds(100);
inline constexpr auto kPollFor = std::chrono::milliseconds(1500);
}  // namespace video_limits

// The look-up first, then the poll, then the pick.
std::optional<MenuAsk> menu_ask(const Message& message);
// The command for the GUI program, or a state to answer with at once.
std::variant<jvr_ipc::Command, std::string> menu_command(
    const Message& message, MenuAsk ask, const jvr_browser::capture::CaptureRules& rules,
    std::string_view browser);
// The answer from the outcome of the request; the host's own states where the program gave none.
jvr_ipc::api::VideoLookupAnswer menu_answer(
    MenuAsk ask, const std::expected<std::string, jvr_ipc::SendError>& outcome,
    std::string_view poll_token);
// Repeats the ask while it answers "pending", for at most kPollFor.
jvr_ipc::api::VideoLookupAnswer until_settled_on(
    const std::function<jvr_ipc::api::VideoLookupAnswer()>& ask,
    const std::function<std::chrono::steady_clock::time_point()>& now,
    const std::function<void(std::chrono::milliseconds)>& sleep);
std::string lookup_line(std::string_view browser, bool is_private, std::string_view address,
                        std::string_view state);
Reply quality_menu(const Message& message, MenuAsk ask,
                   const jvr_browser::capture::CaptureRules& rules, std::string_view browser,
                   const Host& host);
// The command that opens the GUI program's video window for the page.
std::expected<jvr_ipc::Command, Refusal> video_command(
    const Message& message, const jvr_browser::capture::CaptureRules& rules,
    std::string_view browser);

}  // namespace skerrydownloadmanager_nmhost
