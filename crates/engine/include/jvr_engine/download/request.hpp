#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "jvr_engine/http/headers.hpp"
#include "jvr_engine/url/url.hpp"

namespace jvr_engine::download {

// What a download is to fetch.
struct Request {
  // Referer, cookies and the extra headers the browser gave.
  http::Headers headers;
  // The file to write when names_file is true (its name is then fixed), else the folder that
  // receives the file under the name the answer gives.
  std::filesystem::path dest;
  bool names_file = false;
  url::Url url;
  // Kept in the resume state as it is (ResumeState::login).
  std::optional<std::string> login;

  bool operator==(const Request&) const = default;
};

}  // namespace jvr_engine::download
