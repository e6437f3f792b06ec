#pragma once
// An archive extracted as the extraction queue extracts a download: into the folder it lies in,
// within the queue's own limits (200 times the archive, at least 20 GiB, 128 MiB left free on
// the folder's volume, 100,000 entries). For the targets that link the queue and its headers.

#include <cstddef>

#include "extractq/limits.hpp"
#include "jvr_extract/extract.hpp"
#include "jvr_extract/records.hpp"
#include "jvr_fuzz/temp_file.hpp"

namespace jvr_fuzz {

inline void extract_as_queued(const TempFile& archive, std::size_t size) {
  const auto limits = skerrydownloadmanager::extractq::limits_for(size, archive.folder());
  jvr_extract::Policy policy;
  policy.target = archive.folder();
  policy.max_bytes = limits.max_bytes;
  policy.max_entries = limits.max_entries;
  policy.max_depth = limits.max_depth;
  (void)jvr_extract::extract(archive.path(), policy);
}

}  // namespace jvr_fuzz
