#pragma once
// A client's bytes as the HTTP server reads them from a connection, handed out a few at a time
// so that heads and bodies arrive cut at every place; what the server writes back is dropped.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include <asio.hpp>

#include "jvr_http/http.hpp"

namespace jvr_fuzz {

class InputStream final : public jvr_http::Stream {
 public:
  InputStream(std::string_view input, std::size_t step) : input_(input), step_(step) {}

  asio::awaitable<std::size_t> read_some(asio::mutable_buffer buffer) override {
    const std::size_t n = std::min({buffer.size(), step_, input_.size()});
    if (n == 0) co_return 0;
    std::memcpy(buffer.data(), input_.data(), n);
    input_.remove_prefix(n);
    co_return n;
  }
  asio::awaitable<void> write(asio::const_buffer) override { co_return; }
  asio::awaitable<void> shutdown() override { co_return; }

 private:
  std::string_view input_;
  std::size_t step_;
};

}  // namespace jvr_fuzz
