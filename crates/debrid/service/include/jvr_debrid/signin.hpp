#pragma once
// The browser sign-in of Real-Debrid (a device code), AllDebrid (a PIN) and TorBox (a device
// code): the code to show, one poll for the credential, and the check that the page to open is
// the service's own. Include only in asynchronous code: it brings Asio with it.

#include <asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "jvr_debrid/credential.hpp"
#include "jvr_debrid/fault.hpp"
#include "jvr_debrid/http.hpp"
#include "jvr_debrid/service_kind.hpp"
#include "jvr_debrid/signin_answers.hpp"

namespace jvr_debrid::signin {

// The public OAuth client id Real-Debrid gives open-source programs.
inline constexpr std::string_view kRealDebridClientId = "R7KD2QWNM8TPB";

// The service's answer to the code request, kept for polling.
using Inner = std::variant<realdebrid::DeviceCode, alldebrid::Pin, torbox::DeviceCode>;

// One sign-in under way.
struct Code {
  std::string code;  // what the user types
  std::string page;  // where it is typed
  Inner inner;
  std::uint64_t interval = 0;    // seconds between polls
  std::uint64_t expires_in = 0;  // seconds from the moment start returned
};

// Asks the service for a code; Premiumize and Mega-Debrid sign in with their keys, and fail
// without a request. A page that is not the service's own fails too.
asio::awaitable<std::expected<Code, Fault>> start(const Http& http, ServiceKind kind);
// One turn: the credential once the user allowed the program, none while not yet.
asio::awaitable<std::expected<std::optional<Credential>, Fault>> poll(const Http& http,
                                                                      const Code& code);
// Whether the address may be shown and opened as the service's page: https, no login, no port,
// on the service's own domain or below it. ServiceDown when not.
std::expected<void, Fault> own_page(const Services& services, ServiceKind kind,
                                    std::string_view address);

}  // namespace jvr_debrid::signin
