#pragma once
// The "Batch download" window: one address with an asterisk turned into a numbered or lettered
// series of addresses, previewed and handed to the controller on OK.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "jvr_engine/url/url.hpp"
#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"
#include "skerrydownloadmanager/model/item.hpp"

namespace skerrydownloadmanager::batch {

inline constexpr std::uint64_t kMostFiles = 100'000;

// The addresses, or the reason there are none.
using Expansion = std::variant<std::vector<jvr_engine::url::Url>, std::string>;

// What OK hands over: the addresses and the login when "Use authorization" is ticked.
struct Picked {
  std::vector<jvr_engine::url::Url> addresses;
  std::optional<model::Login> login;
};

struct Batch {
  std::string address;
  std::string from = "0";
  std::string to = "10";
  std::string size = "1";
  std::string user;
  std::string password;
  bool letters = false;
  bool login = false;

  // The inputs the cached expansion was made from.
  struct Key {
    std::string address;
    bool letters = false;
    std::string from;
    std::string to;
    std::string size;
    bool operator==(const Key&) const = default;
  };
  std::optional<std::pair<Key, Expansion>> cache;
  bool focus_sent = false;
  bool focus_to = false;  // the first frame gives the keyboard to To instead of the address

  static Batch with_pattern(std::string pattern, std::uint64_t first, std::uint64_t last,
                            std::uint64_t width);

  Expansion pattern() const;
  // The cached expansion, made again only when an input changed.
  const Expansion& expansion();
  dialogs::Outcome<Picked> show(tk::Ui& main);

 private:
  tk::Response spin(tk::Ui& ui, std::string_view name, tk::Rect rect, std::string& text);
  dialogs::Outcome<Picked> body(tk::Ui& ui, float width, tk::Pos2 corner);
};

}  // namespace skerrydownloadmanager::batch
