#pragma once
// The remote-control page's files, built into the program.

#include <span>
#include <string_view>

namespace jvr_remote::http {

struct Asset {
  std::string_view path;
  std::string_view type;  // the "content-type"
  std::string_view body;
};

// In route order: "/", "/app.js", "/app.css", "/icon.png", "/manifest.webmanifest".
std::span<const Asset> assets();

}  // namespace jvr_remote::http
