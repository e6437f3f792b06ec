/*
 * Makes zip and tar archives for tests by piping a JSON description of the members into a Python
 * script, and lists SHA-256 sums with the sha256sum command. The three makers differ just in the
 * format name they hand to one shared helper. A command that fails becomes an exception, which
 * ends the test at its setup.
 */
#include "support/archives.hpp"

#include "support/shell.hpp"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace jvr_tools::testing {
namespace {

void make(const std::string& format, const std::filesystem::path& path,
          const std::vector<Member>& members) {
  nlohmann::json spec{
      {"format", format}, {"path", path.string()}, {"members", nlohmann::json::array()}};
  for (const Member& m : members) {
    nlohmann::json entry{
        {"name", m.name}, {"kind", m.kind}, {"content", m.content}, {"target", m.target}};
    // Size 0 means no random bytes are wanted, and the script then sees neither key.
    if (m.size > 0) {
      entry["random"] = m.random;
      entry["size"] = m.size;
    }
    spec["members"].push_back(entry);
  }
  const std::string command =
      "python3 " + quoted(std::string(JVR_TOOLS_TEST_DATA) + "/make_archive.py");
  FILE* pipe = popen(command.c_str(), "w");
  if (pipe == nullptr) throw std::runtime_error("cannot start python3");
  const std::string text = spec.dump();
  fwrite(text.data(), 1, text.size(), pipe);
  // pclose ends the script's input and waits for it to exit, so the archive is finished when this
  // returns.
  if (pclose(pipe) != 0) throw std::runtime_error("cannot make " + path.string());
}

}  // namespace

void make_zip(const std::filesystem::path& path, const std::vector<Member>& members) {
  make("zip", path, members);
}

void make_tar_xz(const std::filesystem::path& path, const std::vector<Member>& members) {
  make("tar.xz", path, members);
}

void make_tar_gz(const std::filesystem::path& path, const std::vector<Member>& members) {
  make("tar.gz", path, members);
}

std::string sums_of(const std::filesystem::path& folder, const std::vector<std::string>& names) {
  // Changing into the folder first keeps the names in the list as given, without the folder's
  // path.
  std::string command = "cd " + quoted(folder.string()) + " && sha256sum";
  for (const auto& name : names)
    command += " " + quoted(name);
  const Ran ran = shell(command);
  if (!ran.ok) throw std::runtime_error("sha256sum failed in " + folder.string());
  return ran.out;
}

}  // namespace jvr_tools::testing
