#include "kiln_json/compact.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  const char* what;
  std::string text;
  std::string written;  // between the quotes
  bool decodes_back;    // the client reads the text it was
};

// Whatever a server, a peer or a torrent put into a text, the line is valid JSON without a byte
// a terminal acts on, and a client reads back the UTF-8 text that was sent.
TEST(Compact, TextsFromOutsideStayJsonWithoutControlBytes) {
  const Case cases[] = {
      {"plain", "a \"b\" \\c", R"(a \"b\" \\c)", true},
      {"kept UTF-8", "caf\xc3\xa9 \xc2\xa0\xe6\x97\xa5", "caf\xc3\xa9 \xc2\xa0\xe6\x97\xa5", true},
      {"C0", "\x1b]0;pwned\x07\x1b[31m\n", R"(\u001b]0;pwned\u0007\u001b[31m\n)", true},
      {"DEL", "del\x7f", R"(del\u007f)", true},
      {"C1", "csi\xc2\x9b\xc2\x80", R"(csi\u009b\u0080)", true},
      {"bidirectional controls", "bad\xe2\x80\xaegpj\xe2\x81\xa6x\xe2\x81\xa9",
       R"(bad\u202egpj\u2066x\u2069)", true},
      {"a lone byte", "lone\x9bRAW", R"(lone\\x9bRAW)", false},
      {"a cut sequence beside controls", "cut\xe6\x97\x1b", R"(cut\\xe6\\x97\\x1b)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& line : {kiln_json::compact(nlohmann::json{{"k", c.text}}),
                                    kiln_json::compact(nlohmann::ordered_json{{"k", c.text}})}) {
      EXPECT_EQ(line, "{\"k\":\"" + c.written + "\"}");
      for (const char ch : line) {
        const auto byte = static_cast<unsigned char>(ch);
        EXPECT_TRUE(byte >= 0x20 && byte != 0x7f) << line;
      }
      const auto back = nlohmann::json::parse(line);
      if (c.decodes_back) {
        EXPECT_EQ(back["k"], c.text);
      }
    }
  }
}

TEST(Compact, KeysAndNestedTextsAreWrittenTheSameWay) {
  nlohmann::ordered_json value = {{"z\xff", {1, "a\xc2\x9b", nullptr}}, {"a", {{"b", "\x9b"}}}};
  EXPECT_EQ(kiln_json::compact(value), R"({"z\\xff":[1,"a\u009b",null],"a":{"b":"\\x9b"}})");
}

}  // namespace
