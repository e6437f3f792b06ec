// GET "/api/texts": the page's texts in the language its browser asks for.
#include <nlohmann/json.hpp>

#include "inner.hpp"
#include "routes.hpp"

namespace jvr_remote::http {
namespace {

constexpr std::size_t kMaxLangChars = 200;

// The first `count` characters of UTF-8 text.
std::string_view first_chars(std::string_view text, std::size_t count) {
  // Continuation bytes (10xxxxxx) are skipped, so a cut lands only in front of a character's first
  // byte. With "éab" and a count of 2, the loop stops at the `b` and returns the three bytes of
  // "éa".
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
  const auto query = query_pairs(request.query);
  if (!query) return jvr_http::plain(400);
  const auto given = query->find("lang");
  const std::string_view lang = given == query->end() ? std::string_view() : given->second;
  const auto inner = state.inner.lock();
  // This page stays the answer, still with status 200, when `Inner` is gone or has no `texts`
  // callback.
  PageTexts page{"en", {}, false};
  if (inner && inner->texts) page = inner->texts(first_chars(lang, kMaxLangChars));
  nlohmann::ordered_json body{{"lang", page.lang}, {"rtl", page.rtl}};
  auto& texts = body["texts"] = nlohmann::ordered_json::object();
  for (const auto& [key, text] : page.texts)
    texts[key] = text;
  // By default dump() throws on bytes that are not UTF-8; `replace` writes U+FFFD for them
  // instead.
  return json(200, body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

}  // namespace jvr_remote::http
