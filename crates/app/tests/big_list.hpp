#pragma once
// A long download list for the checks of the program at tens of thousands of rows: the rows of
// downloads.json, the first `finished` of them Complete, the others Stopped half way.

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace big_list {

inline nlohmann::json rows(const std::filesystem::path& folder, std::uint64_t count,
                           std::uint64_t finished) {
  // What every row shares; each row sets its own name, place, size and state on a copy.
  const nlohmann::json shared = nlohmann::json::parse(
      R"({"category": "General", "description": "", "last_try": "Dec 10 08:05:00 2026",
          "error": null, "resumable": true, "checksum": null, "added": "Dec 10 08:00:00 2026",
          "own_limit": null, "video": null, "torrent": null, "log": []})");
  nlohmann::json out = nlohmann::json::array();
  for (std::uint64_t id = 1; id <= count; ++id) {
    const bool done = id <= finished;
    const std::string name = "file-" + std::to_string(id) + ".bin";
    nlohmann::json row = shared;
    row["id"] = id;
    row["url"] = "http://127.0.0.1:9/files/" + name + "?token=abcdef0123456789";
    row["file_name"] = name;
    row["dest"] = (folder / name).string();
    row["size"] = 4096 + id;
    row["downloaded"] = done ? 4096 + id : 1024;
    row["status"] = done ? "Complete" : "Stopped";
    out.push_back(std::move(row));
  }
  return out;
}

}  // namespace big_list
