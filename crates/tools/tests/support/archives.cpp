#include "support/archives.hpp"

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
    if (m.size > 0) {
      entry["random"] = m.random;
      entry["size"] = m.size;
    }
    spec["members"].push_back(entry);
  }
  const std::string command = std::string("python3 ") + JVR_TOOLS_TEST_DATA + "/make_archive.py";
  FILE* pipe = popen(command.c_str(), "w");
  if (pipe == nullptr) throw std::runtime_error("cannot start python3");
  const std::string text = spec.dump();
  fwrite(text.data(), 1, text.size(), pipe);
  if (pclose(pipe) != 0) throw std::runtime_error("cannot make " + path.string());
}

}  // namespace

void make_zip(const std::filesystem::path& path, const std::vector<Member>& members) {
  make("zip", path, members);
}

void make_tar_xz(const std::filesystem::path& path, const std::vector<Member>& members) {
  make("tar.xz", path, members);
}

std::string sums_of(const std::filesystem::path& folder, const std::vector<std::string>& names) {
  std::string command = "cd '" + folder.string() + "' && sha256sum";
  for (const auto& name : names)
    command += " '" + name + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot start sha256sum");
  std::string out;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    out.append(buffer, got);
  if (pclose(pipe) != 0) throw std::runtime_error("sha256sum failed in " + folder.string());
  return out;
}

}  // namespace jvr_tools::testing
