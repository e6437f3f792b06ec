#pragma once
// The system's installed fonts through fontconfig.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "jvr_toolkit/text/font.hpp"

namespace tk::text {

// The installed face fontconfig gives for a pattern ("sans-serif", "Noto Sans:bold",
// "Noto Sans CJK JP"), only when its family is the one asked for (or the pattern names a
// generic family); none otherwise.
struct Query {
  std::string family;
  std::string style;  // "" for the regular face, else e.g. "Bold"
  std::string lang;   // "" or an RFC 3066 code ("ja")
};
std::optional<FontRef> find_system_font(const Query& query);

// A family found for a character, with the face that has it.
struct SystemFace {
  std::string family;
  FontRef ref;
};

// The installed fonts, enumerated once on a background thread from construction. Until the
// list is there, `font_for` answers nothing and the list calls `ready` when it is done, so a
// frame that asks never waits for the enumeration.
class SystemFontList {
 public:
  explicit SystemFontList(std::function<void()> ready);
  ~SystemFontList();
  SystemFontList(const SystemFontList&) = delete;
  SystemFontList& operator=(const SystemFontList&) = delete;

  bool ready() const;
  // Blocks until the enumeration is done or the time ran out; for tests and tools.
  bool wait(std::chrono::milliseconds limit) const;
  // The first installed face (regular faces first) that has the character.
  std::optional<SystemFace> font_for(char32_t c) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::jthread thread_;
};

}  // namespace tk::text
