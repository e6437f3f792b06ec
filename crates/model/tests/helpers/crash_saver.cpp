// Saves a list file over and over until it is killed: each round's list holds 200 items that
// all carry the round's number, so a reader can tell a whole list from a torn one. Every other
// round saves as the program does, the saver thread writing the list while it is encoded.
#include <cstdio>
#include <string>
#include <vector>

#include "skerrydownloadmanager/store/list_file.hpp"
#include "skerrydownloadmanager/store/saver.hpp"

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
    // Long enough that a save is written in several steps.
    for (int line = 0; line < 100; ++line)
      item.note("connection " + std::to_string(line) + " received a piece of the file");
    items.push_back(std::move(item));
  }
  const auto queues = skerrydownloadmanager::queue::builtin_queues();
  auto saver = store::Saver::writing(
      "list saver", [](const std::filesystem::path& path, const store::Encoded& bytes) {
        return store::write(path, bytes);
      });
  store::ItemCache cache;
  for (std::uint64_t round = 1;; ++round) {
    for (auto& item : items) {
      item.description = "round " + std::to_string(round);
      cache.changed(item.id);
    }
    if (round % 2 == 0) {
      if (!store::encode_to(saver, cache, list, round, items, std::nullopt, store::SettingsRecord{},
                            queues))
        return 1;
      saver.flush();
      const auto outcome = saver.outcome();
      if (!outcome || outcome->error) return 1;
    } else {
      auto bytes = store::encode(list, round, items, std::nullopt, store::SettingsRecord{}, queues);
      if (!bytes) return 1;
      if (!store::write(list, *bytes)) return 1;
    }
    if (round == 1) {
      std::puts("saved");
      std::fflush(stdout);
    }
  }
}
