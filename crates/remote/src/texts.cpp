// GET "/api/texts": the page's texts in the language its browser asks for.
#include <nlohmann/json.hpp>

#include "inner.hpp"
#include "routes.hpp"

namespace jvr_remote::http {
namespace {

constexpr std::size_t kMaxLangChars = 200;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Form decoding: "+" is a blank, "%XX" a byte; a broken escape stays as it is.
std::string decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
               hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The value of "lang" (empty when absent); none when a key is given twice.
std::optional<std::string> lang_of(std::string_view query) {
  std::vector<std::string> keys;
  std::string lang;
  while (!query.empty()) {
    const auto end = query.find('&');
    const std::string_view pair = query.substr(0, end);
    query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
    if (pair.empty()) continue;
    const auto equals = pair.find('=');
    std::string key = decoded(pair.substr(0, equals));
    if (std::ranges::find(keys, key) != keys.end()) return std::nullopt;
    if (key == "lang") {
      lang = equals == std::string_view::npos ? std::string() : decoded(pair.substr(equals + 1));
    }
    keys.push_back(std::move(key));
  }
  return lang;
}

// The first `count` characters of UTF-8 text.
std::string_view first_chars(std::string_view text, std::size_t count) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (chars == count) return text.substr(0, i);
    ++chars;
  }
  return text;
}

}  // namespace

jvr_http::Response texts(const State& state, const jvr_http::Request& request) {
  const auto lang = lang_of(request.query);
  if (!lang) return jvr_http::plain(400);
  const auto inner = state.inner.lock();
  PageTexts page{"en", {}, false};
  if (inner && inner->texts) page = inner->texts(first_chars(*lang, kMaxLangChars));
  nlohmann::ordered_json body{{"lang", page.lang}, {"rtl", page.rtl}};
  auto& texts = body["texts"] = nlohmann::ordered_json::object();
  for (const auto& [key, text] : page.texts)
    texts[key] = text;
  return json(200, body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

}  // namespace jvr_remote::http
