#include "skerrydownloadmanager/secrets/prepared.hpp"

namespace skerrydownloadmanager::secrets {
namespace {

thread_local bool PREPARED = false;

}  // namespace

bool is_prepared() {
  return PREPARED;
}

prepared::Reset::Reset() {
  PREPARED = true;
}
prepared::Reset::~Reset() {
  PREPARED = false;
}

}  // namespace skerrydownloadmanager::secrets
