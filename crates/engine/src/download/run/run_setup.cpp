/*
 * Builds the shared run context from a filled RunSetup, moving its parts in.
 */
#include "download/run/run_setup.hpp"

#include <utility>

namespace jvr_engine::download {

std::shared_ptr<Ctx> make_ctx(RunSetup setup) {
  if (!setup.as_get) setup.as_get = std::make_shared<AsGet>();
  auto ctx =
      std::make_shared<Ctx>(std::move(setup.options), std::move(setup.client),
                            std::move(setup.part), std::move(setup.shared), std::move(setup.as_get),
                            setup.size, std::move(setup.target), std::move(setup.validators));
  // Assigns only the RunStart base of the context, leaving the members set by the constructor
  // untouched.
  static_cast<RunStart&>(*ctx) = std::move(setup.start);
  ctx->ranges.store(setup.ranges);
  return ctx;
}

}  // namespace jvr_engine::download
