/*
 * Drives the real gpg and gpgv programs on a key ring in a temporary folder, so that tests can
 * make keys and signatures without touching the user's own ring. Commands for gpg go through one
 * private runner, which turns a failure into an exception with gpg's own message. A key must be
 * made before it can be exported or used to sign. Signing and checking reuse fixed file names in
 * the folder, so calls on one object must not overlap.
 */
#include "support/gpg.hpp"

#include "support/shell.hpp"

#include <stdexcept>

namespace jvr_tools::testing {

Gpg::Gpg() : home_(dir_ / "gnupg") {
  std::filesystem::create_directories(home_);
  // gpg warns about a home folder that other users can enter.
  std::filesystem::permissions(home_, std::filesystem::perms::owner_all);
}

Gpg::~Gpg() {
  // gpg starts an agent that outlives the command. It is stopped here, before the members are
  // destroyed and the folder goes with them.
  shell("gpgconf --homedir " + quoted(home_.string()) + " --kill gpg-agent 2>/dev/null");
}

// The arguments reach the shell as they are, so callers quote whatever may hold spaces. The empty
// passphrase in loopback mode keeps gpg from asking for one.
std::string Gpg::run(const std::string& args) const {
  const std::string command =
      "gpg --batch --quiet --no-tty --pinentry-mode loopback "
      "--passphrase '' --homedir " +
      quoted(home_.string()) + " " + args + " 2>" + quoted((dir_ / "gpg.err").string());
  const Ran ran = shell(command);
  if (!ran.ok) {
    throw std::runtime_error("gpg " + args + " failed: " + jvr_test::read_file(dir_ / "gpg.err"));
  }
  return ran.out;
}

void Gpg::make_key(const std::string& user_id, const std::string& algo, const std::string& expire,
                   const std::string& faked_time) {
  const std::string faked = faked_time.empty() ? "" : "--faked-system-time " + faked_time + " ";
  run(faked + "--quick-gen-key " + quoted(user_id) + " " + algo + " sign " + expire);
}

std::string Gpg::public_key(const std::string& user_id) const {
  return run("--armor --export " + quoted(user_id));
}

std::string Gpg::fingerprint(const std::string& user_id) const {
  const std::string listing = run("--with-colons --fingerprint " + quoted(user_id));
  const auto at = listing.find("\nfpr:");
  if (at == std::string::npos) throw std::runtime_error("no fingerprint for " + user_id);
  // In the colon listing the fingerprint follows a run of empty fields. The search starts after
  // the 5 characters of the match and skips the colons; the first fpr record is the primary key's.
  const auto start = listing.find_first_not_of(':', at + 5);
  return listing.substr(start, 40);
}

std::vector<std::uint8_t> Gpg::sign(const std::string& data, const SignWith& how) const {
  const auto input = dir_ / "data";
  const auto output = dir_ / "data.sig";
  jvr_test::write_file(input, data);
  // In batch mode gpg will not overwrite an existing output file, so a second signature would fail
  // without this.
  std::filesystem::remove(output);
  std::string args;
  if (!how.faked_time.empty()) args += "--faked-system-time " + how.faked_time + " ";
  if (!how.expire.empty()) args += "--default-sig-expire " + how.expire + " ";
  if (how.armor) args += "--armor ";
  if (how.text_mode) args += "--textmode ";
  // gpg may refuse SHA-1 as a weak digest unless told otherwise.
  if (how.digest == "SHA1") args += "--allow-weak-digest-algos ";
  args += "--digest-algo " + how.digest + " --local-user " + quoted(how.key) + " --output " +
          quoted(output.string()) + " --detach-sign " + quoted(input.string());
  run(args);
  const std::string bytes = jvr_test::read_file(output);
  return {bytes.begin(), bytes.end()};
}

bool Gpg::gpgv_accepts(const std::string& user_id, const std::string& data,
                       const std::vector<std::uint8_t>& signature) const {
  const auto ring = dir_ / "gpgv.ring";
  std::filesystem::remove(ring);
  // Exported without armour, because gpgv reads a binary key ring.
  run("--output " + quoted(ring.string()) + " --export " + quoted(user_id));
  jvr_test::write_file(dir_ / "checked", data);
  jvr_test::write_file(
      dir_ / "checked.sig",
      std::string_view(reinterpret_cast<const char*>(signature.data()), signature.size()));
  const std::string command = "gpgv --quiet --keyring " + quoted(ring.string()) + " " +
                              quoted((dir_ / "checked.sig").string()) + " " +
                              quoted((dir_ / "checked").string()) + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace jvr_tools::testing
