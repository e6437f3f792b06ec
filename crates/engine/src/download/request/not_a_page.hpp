#pragma once
// Refusing an answer whose body is a web page. Include only in asynchronous code (Asio).

#include <asio/awaitable.hpp>
#include <expected>

#include "jvr_engine/download/body.hpp"
#include "jvr_engine/download/error.hpp"

namespace jvr_engine::download {

// The body whole again (its first 1,024 bytes looked at and kept), or GotWebPage when they look
// like HTML; a failure of the look is passed on.
asio::awaitable<std::expected<Body, Error>> not_a_page(Body body);

}  // namespace jvr_engine::download
