#pragma once
// The per-thread mark that the settings being written or read now are already sealed, so
// that their secret fields pass through as they stand.

namespace skerrydownloadmanager::secrets {

bool is_prepared();

namespace prepared {

// Sets the mark on this thread for its lifetime and clears it when it goes, also on failure.
class Reset {
 public:
  Reset();
  ~Reset();
  Reset(const Reset&) = delete;
  Reset& operator=(const Reset&) = delete;
};

}  // namespace prepared
}  // namespace skerrydownloadmanager::secrets
