/*
 * Sets up a release service for tests: it makes two signing keys, starts nginx over https on a
 * folder, and points the program at it through environment variables. Tests then put files into
 * the folder, sign data and read back which requests came in. The log is read anew from nginx's
 * file on each call, so a test notes its length first and asks for the lines since then.
 */
#include "support/release_server.hpp"

#include <fstream>
#include <sstream>

#include "kiln_text/base64.hpp"

namespace jvr_tools::testing {
namespace {

std::string pem_of(const std::vector<std::uint8_t>& der) {
  const std::string base64 = kiln_text::base64_encode(der);
  std::string pem = "-----BEGIN CERTIFICATE-----\n";
  // PEM wraps its base64 at 64 characters a line.
  for (std::size_t at = 0; at < base64.size(); at += 64)
    pem += base64.substr(at, 64) + "\n";
  return pem + "-----END CERTIFICATE-----\n";
}

}  // namespace

ReleaseServer::ReleaseServer() : gpg_(std::make_unique<Gpg>()) {
  gpg_->make_key(kPublisher, "ed25519");
  gpg_->make_key(kStranger, "ed25519");
  std::filesystem::create_directories(dir_ / "www");
  const std::string log = (dir_ / "requests.log").string();
  jvr_test::Nginx::Options options;
  options.root = dir_ / "www";
  options.tls = true;
  // Gives lines such as /rel/f.bin "bytes=5-" 206; nginx writes "-" when the request has no Range
  // header.
  options.http_extra = "log_format paths '$request_uri \"$http_range\" $status';";
  // A first request for a file below /slow/ comes slowly, so that a test can stop it halfway;
  // the ranged request that goes on with it comes at full speed.
  options.server_extra = "access_log " + log +
                         " paths;\n    location /slow/ {\n      if ($http_range = \"\") { set "
                         "$limit_rate 256k; }\n    }";
  // The served folder has to exist by now, and the root certificate and the port used below come
  // from the running server.
  nginx_ = std::make_unique<jvr_test::Nginx>(options);
  jvr_test::write_file(dir_ / "ca.pem", pem_of(nginx_->root_der()));
  jvr_test::write_file(dir_ / "keys.asc", gpg_->public_key(kPublisher));
  offscreen_ = std::make_unique<jvr_test::ScopedEnv>("JVR_OFFSCREEN", "1");
  base_env_ = std::make_unique<jvr_test::ScopedEnv>("JVR_TEST_RELEASE_BASE", base().c_str());
  keys_env_ =
      std::make_unique<jvr_test::ScopedEnv>("JVR_TEST_RELEASE_KEYS", (dir_ / "keys.asc").c_str());
  cert_env_ = std::make_unique<jvr_test::ScopedEnv>("SSL_CERT_FILE", (dir_ / "ca.pem").c_str());
}

// Members go in reverse order of declaration: the environment variables first, then nginx, then
// the keys, and last the folder they all use.
ReleaseServer::~ReleaseServer() = default;

std::string ReleaseServer::base() const {
  return "https://127.0.0.1:" + std::to_string(nginx_->port());
}

std::filesystem::path ReleaseServer::file(std::string_view path) const {
  // The leading slash must go, since joining an absolute path would replace the served folder
  // instead of extending it.
  return dir_ / "www" / std::filesystem::path(path).relative_path();
}

void ReleaseServer::put(std::string_view path, std::string_view bytes) const {
  const auto target = file(path);
  std::filesystem::create_directories(target.parent_path());
  jvr_test::write_file(target, bytes);
}

std::string ReleaseServer::sign(std::string_view data, const std::string& key) const {
  const auto sig = gpg_->sign(std::string(data), {key, "SHA256"});
  return {sig.begin(), sig.end()};
}

std::vector<Logged> ReleaseServer::log() const {
  std::vector<Logged> lines;
  std::ifstream in(dir_ / "requests.log");
  std::string line;
  while (std::getline(in, line)) {
    Logged logged;
    const auto quote = line.find(" \"");
    const auto close = line.rfind("\" ");
    // A line without both quotes, such as one still being written, is skipped.
    if (quote == std::string::npos || close == std::string::npos || close < quote) continue;
    logged.path = line.substr(0, quote);
    // For /rel/f.bin "bytes=5-" 206 the quote is found at 10 and the close at 20, so the range is
    // the 8 characters from 12 and the status starts at 22.
    logged.range = line.substr(quote + 2, close - quote - 2);
    logged.status = std::stoi(line.substr(close + 2));
    lines.push_back(std::move(logged));
  }
  return lines;
}

std::vector<Logged> ReleaseServer::since(std::size_t start) const {
  auto all = log();
  if (start >= all.size()) return {};
  return {all.begin() + static_cast<std::ptrdiff_t>(start), all.end()};
}

}  // namespace jvr_tools::testing
