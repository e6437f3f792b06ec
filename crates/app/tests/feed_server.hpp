#pragma once
// An update feed of a test's own: nginx over https on 127.0.0.1 serving a folder, its
// certificate trusted through SSL_CERT_FILE, and a log of the paths asked for.

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_test/nginx.hpp"
#include "jvr_test/temp_dir.hpp"
#include "kiln_text/base64.hpp"

namespace feed_server {

class FeedServer {
 public:
  FeedServer() {
    std::filesystem::create_directories(dir_ / "www");
    jvr_test::Nginx::Options options;
    options.root = dir_ / "www";
    options.tls = true;
    options.http_extra = "log_format paths '$request_uri $status';";
    options.server_extra = "access_log " + (dir_ / "paths.log").string() + " paths;";
    nginx_ = std::make_unique<jvr_test::Nginx>(options);
    const std::string base64 = kiln_text::base64_encode(nginx_->root_der());
    std::string pem = "-----BEGIN CERTIFICATE-----\n";
    for (std::size_t at = 0; at < base64.size(); at += 64)
      pem += base64.substr(at, 64) + "\n";
    jvr_test::write_file(ca(), pem + "-----END CERTIFICATE-----\n");
  }

  bool up() const { return nginx_->up(); }
  std::filesystem::path ca() const { return dir_ / "ca.pem"; }
  std::string url(std::string_view path) const {
    return "https://127.0.0.1:" + std::to_string(nginx_->port()) + std::string(path);
  }
  void put(std::string_view path, std::string_view bytes) const {
    const auto target = dir_ / "www" / std::filesystem::path(path).relative_path();
    std::filesystem::create_directories(target.parent_path());
    jvr_test::write_file(target, bytes);
  }
  // The paths asked for so far, each with its status ("/update.json 200").
  std::vector<std::string> asked() const {
    std::vector<std::string> lines;
    if (!std::filesystem::exists(dir_ / "paths.log")) return lines;
    std::istringstream in(jvr_test::read_file(dir_ / "paths.log"));
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    return lines;
  }

 private:
  jvr_test::TempDir dir_;
  std::unique_ptr<jvr_test::Nginx> nginx_;
};

}  // namespace feed_server
