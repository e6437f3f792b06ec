/*
 * Returns an executor that runs its handlers one at a time, adding a strand only where none is
 * recognised.
 */
#include "download/cancellable.hpp"

#include <asio/io_context.hpp>
#include <asio/strand.hpp>

namespace jvr_engine::download {

namespace detail {
asio::any_io_executor strand_of(const asio::any_io_executor& executor) {
  using IoStrand = asio::strand<asio::io_context::executor_type>;
  using AnyStrand = asio::strand<asio::any_io_executor>;
  // target matches exact types, so a strand over any other executor type is wrapped again.
  if (executor.target<IoStrand>() != nullptr || executor.target<AnyStrand>() != nullptr) {
    return executor;
  }
  return asio::make_strand(executor);
}
}  // namespace detail

}  // namespace jvr_engine::download
