#pragma once
// A release service of a test's own: nginx over https on 127.0.0.1 serving a folder, its
// certificate trusted through SSL_CERT_FILE, a publisher's key made by gpg standing in for the
// built-in keys, and a log of every request's path and Range header.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_test/nginx.hpp"
#include "jvr_test/temp_dir.hpp"
#include "support/gpg.hpp"

namespace jvr_tools::testing {

struct Logged {
  std::string path;   // as asked, query included
  std::string range;  // the Range header, "-" when none
  int status = 0;
};

class ReleaseServer {
 public:
  // The publisher's key and one of nobody's.
  static constexpr const char* kPublisher = "publisher";
  static constexpr const char* kStranger = "stranger";

  ReleaseServer();
  ~ReleaseServer();

  bool up() const { return nginx_ && nginx_->up(); }
  std::string base() const;
  std::string url(std::string_view path) const { return base() + std::string(path); }
  // Writes a file below the served folder, its folders made.
  void put(std::string_view path, std::string_view bytes) const;
  std::filesystem::path file(std::string_view path) const;
  const Gpg& gpg() const { return *gpg_; }
  // A detached binary signature of `data` by the key.
  std::string sign(std::string_view data, const std::string& key = kPublisher) const;

  // The requests logged so far; each test reads the ones after its own start.
  std::vector<Logged> log() const;
  std::vector<Logged> since(std::size_t start) const;

 private:
  jvr_test::TempDir dir_;
  std::unique_ptr<Gpg> gpg_;
  std::unique_ptr<jvr_test::Nginx> nginx_;
  std::unique_ptr<jvr_test::ScopedEnv> offscreen_;
  std::unique_ptr<jvr_test::ScopedEnv> base_env_;
  std::unique_ptr<jvr_test::ScopedEnv> keys_env_;
  std::unique_ptr<jvr_test::ScopedEnv> cert_env_;
};

}  // namespace jvr_tools::testing
