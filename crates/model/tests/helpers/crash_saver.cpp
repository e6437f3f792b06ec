// Saves a list file over and over until it is killed: each round's list holds 200 items that
// all carry the round's number, so a reader can tell a whole list from a torn one.
#include <cstdio>
#include <string>
#include <vector>

#include "skerrydownloadmanager/store/list_file.hpp"

namespace store = skerrydownloadmanager::store;
namespace model = skerrydownloadmanager::model;

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path list = argv[1];
  auto url = jvr_engine::url::Url::parse("https://example.com/files/archive.zip");
  if (!url) return 2;
  std::vector<model::Item> items;
  for (std::uint64_t id = 1; id <= 200; ++id) {
    auto item = model::Item::make(id, *url, "/downloads/archive-" + std::to_string(id) + ".zip",
                                  model::Category(model::Category::Tag::Compressed));
    for (int line = 0; line < 20; ++line)
      item.note("connection " + std::to_string(line) + " received a piece of the file");
    items.push_back(std::move(item));
  }
  const auto queues = skerrydownloadmanager::queue::builtin_queues();
  for (std::uint64_t round = 1;; ++round) {
    for (auto& item : items)
      item.description = "round " + std::to_string(round);
    auto bytes = store::encode(list, round, items, std::nullopt, store::SettingsRecord{}, queues);
    if (!bytes) return 1;
    if (!store::write(list, *bytes)) return 1;
    if (round == 1) {
      std::puts("saved");
      std::fflush(stdout);
    }
  }
}
