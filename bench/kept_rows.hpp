#pragma once
// Rows of a long-kept list for the benchmarks over big lists: finished ones with the realistic
// weight of their logs, and the others stopped a third of the way.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "skerrydownloadmanager/model/item.hpp"

namespace bench_rows {

// `finished_every`: every how many rows one is finished (1: all of them).
inline std::vector<skerrydownloadmanager::model::Item> kept_rows(
    std::size_t n, const std::filesystem::path& folder, std::size_t finished_every, int log_lines) {
  namespace model = skerrydownloadmanager::model;
  std::vector<model::Item> items;
  items.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::string name = "Archive.Part-" + std::to_string(i) + ".7z";
    auto url = jvr_engine::url::Url::parse("https://files.example-storage.com/shares/" +
                                           std::to_string(i) + "/" + name)
                   .value();
    auto item = model::Item::make(i + 1, std::move(url), folder / name,
                                  model::Category(model::Category::Tag::Compressed));
    item.size = 734003200 + i;
    const bool finished = i % finished_every == 0;
    item.status = finished ? model::Status::Complete : model::Status::Stopped;
    item.downloaded = finished ? *item.size : *item.size / 3;
    item.resumable = true;
    for (int line = 0; line < log_lines; ++line)
      item.log.push_back({1765000000 + line, "Connection " + std::to_string(line % 16 + 1) +
                                                 ": received 4.2 MB in 1.9 s"});
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace bench_rows
