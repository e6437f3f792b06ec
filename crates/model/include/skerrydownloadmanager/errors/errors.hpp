#pragma once
// The user's sentence for every failure the program shows: translated, with paths, hosts,
// codes and server texts in left-to-right isolates.

#include <optional>
#include <string>
#include <string_view>

#include "jvr_engine/download/error.hpp"
#include "jvr_engine/http/client_error.hpp"
#include "jvr_engine/net/net_error.hpp"
#include "jvr_engine/unlock/service_fault.hpp"
#include "jvr_tools/error.hpp"
#include "jvr_torrent/torrent_error.hpp"

namespace skerrydownloadmanager::errors {

std::string describe(const jvr_engine::download::Error& error);
std::string http(const jvr_engine::http::ClientError& error);
std::string adapter(const jvr_engine::net::NetError& error);
std::string service(std::string_view service_name, const jvr_engine::unlock::ServiceFault& fault);
std::string torrent(const jvr_torrent::TorrentError& error);
std::string tools(const jvr_tools::Error& error);
// What the user can do about a helper-program failure, when there is something.
std::optional<std::string> tools_advice(const jvr_tools::Error& error, std::string_view name);
// "{problem}. {advice}", or the problem alone.
std::string tools_and_advice(const jvr_tools::Error& error, std::string_view name);
// A system error text without its " (os error N)" and trailing full stops.
std::string os_text(std::string_view text);
// The user's own HTTPS proxy as "host:port", for the sentences above.
std::optional<std::string> own_proxy();

}  // namespace skerrydownloadmanager::errors
