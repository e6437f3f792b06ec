#pragma once
// The optional log of texts that overflow their clip or overlap another text of the same
// pass, switched on by JVR_FIT_AUDIT naming a file. One process-wide object behind a mutex.

#include <cstdint>
#include <string_view>

#include "jvr_toolkit/geometry.hpp"
#include "jvr_toolkit/id.hpp"
#include "jvr_toolkit/response.hpp"

namespace skerrydownloadmanager::winui {

struct AuditedText {
  tk::Id window;
  std::uint64_t pass = 0;
  tk::Layer layer = tk::Layer::Middle;
  tk::Rect box;
  tk::Rect clip;
  std::string_view text;
  std::string_view code;
};

// Only tests a flag when the audit is off.
void audit_text(const AuditedText& t);

}  // namespace skerrydownloadmanager::winui
