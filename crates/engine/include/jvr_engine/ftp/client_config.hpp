#pragma once
// FTPS owns the TLS client settings that DNS over TLS and over HTTPS share; they are made in tls.

#include "jvr_engine/tls/client_config.hpp"

namespace jvr_engine::ftp {

using tls::client_config;
using tls::ClientConfig;

}  // namespace jvr_engine::ftp
