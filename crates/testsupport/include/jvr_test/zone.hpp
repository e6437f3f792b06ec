#pragma once
// Runs a test under a time zone, and puts the old one back.

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace jvr_test {

class Zone {
 public:
  // `quiet`: the C library is not told, as it is not when the system's zone changes under a
  // running program.
  explicit Zone(const char* tz, bool quiet = false) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
    if (!quiet) tzset();
  }
  ~Zone() {
    if (old_)
      setenv("TZ", old_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  Zone(const Zone&) = delete;
  Zone& operator=(const Zone&) = delete;

 private:
  std::optional<std::string> old_;
};

}  // namespace jvr_test
