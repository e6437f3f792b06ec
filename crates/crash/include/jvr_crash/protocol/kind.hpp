#pragma once
// The kind of a dump or of a report, and the word its file names and signatures use.

#include <cstdint>
#include <string_view>

namespace jvr_crash::protocol {

enum class Kind : std::uint8_t {
  Crash,   // a dump that no panic or freeze note explains
  Panic,   // a dump taken while a panic note is held
  Freeze,  // a dump of a frozen window
  Exit,    // the GUI program ended unexpectedly without a dump
};

// "crash", "panic", "freeze" or "exit".
std::string_view word(Kind kind);

}  // namespace jvr_crash::protocol
