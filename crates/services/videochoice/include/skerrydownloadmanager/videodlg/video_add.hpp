#pragma once
// One video for the list, as the video window or a look-up of the browser's quality menu hands
// it over.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "jvr_engine/url/url.hpp"
#include "jvr_ipc/command.hpp"
#include "jvr_tools/preloaded.hpp"
#include "jvr_tools/subs.hpp"
#include "skerrydownloadmanager/categories/category.hpp"

namespace skerrydownloadmanager::videodlg {

// One video for the list.
struct VideoAdd {
  std::optional<std::uint64_t> size;
  jvr_ipc::Command request;
  jvr_engine::url::Url url;
  std::string format;
  std::filesystem::path place;
  jvr_tools::video::Subs subs;
  std::optional<jvr_tools::video::Subs> remember_subs;
  std::optional<jvr_tools::video::Preloaded> preloaded;
  model::Category category;
  bool start_now = false;
  // The name differs from the one the title gives: it is kept as typed.
  bool name_typed = false;
};

}  // namespace skerrydownloadmanager::videodlg
