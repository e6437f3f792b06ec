#pragma once
// What a new download carries on its way into the list: its address with the login that came
// with it, the row it replaces, and the request of its start or probe.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "jvr_engine/download/options.hpp"
#include "jvr_engine/http/headers.hpp"
#include "jvr_engine/url/url.hpp"
#include "skerrydownloadmanager/model/item.hpp"

namespace skerrydownloadmanager::model {

// A row that a new download takes the place of once it completes: the old row, and its
// finished file when the new file goes over it.
struct Replacing {
  std::uint64_t id = 0;
  std::optional<std::filesystem::path> file;
  bool operator==(const Replacing&) const = default;
};

// A new address waiting to be shown: the address and the login that came with it, and the
// row it replaces when its duplicate was to be overwritten.
struct NewUrl {
  jvr_engine::url::Url url;
  std::optional<Login> login;
  std::optional<Replacing> replaces;
};

// The engine options and the extra request headers of one start or probe.
struct RequestParts {
  jvr_engine::download::Options options;
  jvr_engine::http::Headers headers;
  // A saved site login goes with the request over plain http.
  bool site_login_in_clear = false;
};

}  // namespace skerrydownloadmanager::model
