#pragma once
// The one record the fresh HTTP, fresh FTP and resume runs fill to start their transfer.

#include <cstdint>
#include <memory>
#include <optional>

#include "download/transfer/ctx.hpp"

namespace jvr_engine::download {

// Everything the run context starts with; each run names what it sets with designated
// initialisers.
struct RunSetup {
  Options options;
  // None for an FTP run.
  std::optional<DownloadClient> client;
  PartFile part;
  std::shared_ptr<Shared> shared;
  std::shared_ptr<AsGet> as_get;
  std::uint64_t size = 0;
  Target target;
  state::Validators validators;
  RunStart start;
  Ranges ranges = Ranges::NotKnown;
};

// The run context of a set-up; a missing AsGet becomes an empty one.
std::shared_ptr<Ctx> make_ctx(RunSetup setup);

}  // namespace jvr_engine::download
