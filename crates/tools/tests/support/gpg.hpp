#pragma once
// Keys and signatures made with the real gpg in a key ring of the test's own.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "jvr_test/temp_dir.hpp"

namespace jvr_tools::testing {

struct SignWith {
  std::string key;     // the key's user id
  std::string digest;  // "SHA256", "SHA512", "SHA1", "SHA384"
  bool armor = false;
  bool text_mode = false;
  std::string faked_time;  // "20200101T000000": gpg signs as if it were then
  std::string expire;      // a signature expiry such as "1d"
};

class Gpg {
 public:
  Gpg();
  // A signing key: "rsa4096" or "ed25519"; `expire` as gpg takes it ("never", "1d").
  void make_key(const std::string& user_id, const std::string& algo,
                const std::string& expire = "never", const std::string& faked_time = "");
  std::string public_key(const std::string& user_id) const;   // armoured
  std::string fingerprint(const std::string& user_id) const;  // 40 upper-case hex digits
  std::vector<std::uint8_t> sign(const std::string& data, const SignWith& how) const;
  // Whether gpgv accepts the signature with the key.
  bool gpgv_accepts(const std::string& user_id, const std::string& data,
                    const std::vector<std::uint8_t>& signature) const;

 private:
  std::string run(const std::string& args) const;
  jvr_test::TempDir dir_;
  std::filesystem::path home_;
};

}  // namespace jvr_tools::testing
