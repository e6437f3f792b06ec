#pragma once
// Names that come from a server never make hidden files.

#include <string>

namespace jvr_engine::naming {

// A sanitized name without its leading dots (".bash_profile" becomes "bash_profile"), so that a
// server cannot drop a file a shell or another program acts on by itself; "download" when
// nothing is left. A name the user typed is never passed through this.
std::string undotted(std::string name);

}  // namespace jvr_engine::naming
