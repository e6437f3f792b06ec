#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

#include "kiln_json/reader.hpp"
#include "kiln_json/writer.hpp"

namespace {

using kiln_json::Reader;
using kiln_json::Writer;

// The writer's pretty form is nlohmann's dump(2), byte for byte, so files that other parts of
// the program write with nlohmann read and write back unchanged.
TEST(JsonWriter, PrettyFormMatchesNlohmann) {
  std::string out;
  Writer w(out);
  w.begin_object();
  w.key("text");
  w.string("quote \" backslash \\ tab \t nl \n ctl \x01 del \x7f é");
  w.key("empty_array");
  w.begin_array();
  w.end_array();
  w.key("empty_object");
  w.begin_object();
  w.end_object();
  w.key("nested");
  w.begin_array();
  w.begin_array();
  w.i64(-5);
  w.string("x");
  w.end_array();
  w.null();
  w.boolean(true);
  w.end_array();
  w.key("n");
  w.u64(18446744073709551615ull);
  w.end_object();
  ASSERT_TRUE(w.ok()) << w.error();

  nlohmann::ordered_json expected = {
      {"text", "quote \" backslash \\ tab \t nl \n ctl \x01 del \x7f é"},
      {"empty_array", nlohmann::ordered_json::array()},
      {"empty_object", nlohmann::ordered_json::object()},
      {"nested", {{-5, "x"}, nullptr, true}},
      {"n", 18446744073709551615ull}};
  EXPECT_EQ(out, expected.dump(2));
}

TEST(JsonWriter, RefusesInvalidUtf8) {
  std::string out;
  Writer w(out);
  w.string("ok \xff");
  EXPECT_FALSE(w.ok());
  EXPECT_EQ(w.error(), "invalid UTF-8 byte at index 3: 0xFF");
}

// The one-step log line writes what the four calls it stands for write, at every depth a file
// has and past the indents it cuts from, for text that needs no escape and text that does.
TEST(JsonWriter, NumberAndTextIsTheArrayItStandsFor) {
  struct Case {
    std::int64_t number;
    std::string_view text;
  };
  const Case cases[] = {
      {1765000000, "Connection 3: received 4.2 MB from 203.0.113.17 in 1.9 s"},
      {0, ""},
      {-9223372036854775807 - 1, "quote \" backslash \\ tab \t ctl \x01"},
      {42, "caf\xc3\xa9 \xe2\x82\xac"},
      {7, "ok \xff"},
  };
  for (const std::size_t depth : {0u, 1u, 4u, 29u, 30u, 40u}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "depth " << depth << ", text " << c.text);
      std::string expected;
      std::string out;
      Writer long_way(expected);
      Writer one_step(out);
      for (std::size_t level = 0; level < depth; ++level) {
        long_way.begin_array();
        one_step.begin_array();
      }
      // Once as the first element, once after another.
      for (int twice = 0; twice < 2; ++twice) {
        long_way.begin_array();
        long_way.i64(c.number);
        long_way.string(c.text);
        long_way.end_array();
        one_step.number_and_text(c.number, c.text);
        if (depth == 0) break;
      }
      for (std::size_t level = 0; level < depth; ++level) {
        long_way.end_array();
        one_step.end_array();
      }
      EXPECT_EQ(out, expected);
      EXPECT_EQ(one_step.ok(), long_way.ok());
      EXPECT_EQ(one_step.error(), long_way.error());
    }
  }
}

// A string's bytes are looked at many at a time, so escapes, the UTF-8 check and the one-step
// log line are held against nlohmann at every length and place; an escape also after a valid
// or an invalid non-ASCII byte anywhere before it (whose presence the scan must not lose).
TEST(JsonWriter, StringsAtEveryLengthAndPlaceAreWhatNlohmannWrites) {
  const std::string marks[] = {"\"",   "\\",   "\n",       "\x01",
                               "\x1f", "\x7f", "\xc3\xa9", "\xf0\x9f\x98\x80",
                               "\xc3", "\x80", "\xff"};
  const auto check = [](const std::string& text) {
    std::string expected;
    std::string expected_line;
    bool refused = false;
    try {
      expected = nlohmann::json(text).dump();
      expected_line = nlohmann::json::array({7, text}).dump(2);
    } catch (const nlohmann::json::type_error&) {
      refused = true;
    }
    std::string out;
    Writer w(out);
    w.string(text);
    EXPECT_EQ(w.ok(), !refused) << w.error();
    if (!refused) {
      EXPECT_EQ(out, expected);
    }
    std::string line;
    Writer one_step(line);
    one_step.number_and_text(7, text);
    EXPECT_EQ(one_step.error(), w.error());
    if (!refused) {
      EXPECT_EQ(line, expected_line);
    }
  };
  const std::string escapes[] = {"\"", "\\", "\n", "\x01"};
  const std::string high_bytes[] = {"\xc3\xa9", "\xff"};
  for (std::size_t length = 0; length <= 40; ++length) {
    const std::string plain(length, 'a');
    SCOPED_TRACE("length " + std::to_string(length));
    check(plain);
    for (std::size_t at = 0; at <= length; ++at) {
      const auto around = [&](const std::string& mark) {
        return plain.substr(0, at) + mark + plain.substr(at);
      };
      for (const auto& mark : marks) {
        SCOPED_TRACE(testing::Message() << "mark " << testing::PrintToString(mark) << " at " << at);
        check(around(mark));
      }
      for (const auto& escape : escapes) {
        for (const auto& high : high_bytes) {
          for (std::size_t before = 0; before <= at; ++before) {
            SCOPED_TRACE(testing::Message()
                         << testing::PrintToString(escape) << " at " << at << " after "
                         << testing::PrintToString(high) << " at " << before);
            check(plain.substr(0, before) + high + plain.substr(before, at - before) + escape +
                  plain.substr(at));
          }
        }
      }
    }
  }
}

TEST(JsonReader, ReadsWhatTheWriterWrote) {
  const std::string text = R"({"a": "x\u00e9\ud83d\ude00\n", "b": [1, -2, true, null], "c": {}})";
  Reader r(text);
  ASSERT_TRUE(r.begin_object());
  std::string_view key;
  ASSERT_TRUE(r.next_key(key));
  EXPECT_EQ(key, "a");
  std::string s;
  ASSERT_TRUE(r.string(s));
  EXPECT_EQ(s, "x\xc3\xa9\xf0\x9f\x98\x80\n");
  ASSERT_TRUE(r.next_key(key));
  ASSERT_TRUE(r.begin_array());
  std::uint64_t u = 0;
  std::int64_t i = 0;
  bool b = false;
  ASSERT_TRUE(r.next_element());
  ASSERT_TRUE(r.u64(u));
  EXPECT_EQ(u, 1u);
  ASSERT_TRUE(r.next_element());
  ASSERT_TRUE(r.i64(i));
  EXPECT_EQ(i, -2);
  ASSERT_TRUE(r.next_element());
  ASSERT_TRUE(r.boolean(b));
  EXPECT_TRUE(b);
  ASSERT_TRUE(r.next_element());
  EXPECT_TRUE(r.null());
  EXPECT_FALSE(r.next_element());
  ASSERT_TRUE(r.next_key(key));
  EXPECT_EQ(key, "c");
  ASSERT_TRUE(r.skip());
  EXPECT_FALSE(r.next_key(key));
  EXPECT_TRUE(r.ok()) << r.error();
  EXPECT_TRUE(r.at_end());
}

TEST(JsonReader, RefusesWhatIsNotStrictJson) {
  struct Case {
    const char* text;
    const char* error_start;
    bool numbers = true;  // read the elements as u64, else for their syntax
  };
  const Case cases[] = {
      {R"([1,])", "expected value"},
      {R"([01])", "expected `,`"},
      {R"(["a)", "EOF while parsing a string", false},
      {"[\"\x01\"]", "control character in a string", false},
      {"[\"\xc3\"]", "invalid UTF-8 in a string", false},
      {R"(["\ud800"])", "lone leading surrogate", false},
      {R"([-1])", "invalid value: integer `-1`, expected u64"},
      {R"([1.5])", "invalid type: floating point, expected u64"},
      {R"([18446744073709551616])", "number out of range"},
      {R"(["1"])", "invalid type: string, expected u64"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Reader r(c.text);
    ASSERT_TRUE(r.begin_array());
    std::uint64_t n = 0;
    while (r.next_element() && (c.numbers ? r.u64(n) : r.skip())) {
    }
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().starts_with(c.error_start)) << r.error();
  }
}

// A skipped value ends where the next one starts, and a fault in it is worded as the reading
// step by step words it, wherever in the value it lies.
TEST(JsonReader, SkipsAValueForItsSyntaxAlone) {
  struct Case {
    std::string text;
    const char* error;  // empty: skipped, and "|" follows it
  };
  const std::string deep = std::string(63, '[') + "{}" + std::string(63, ']');
  const Case cases[] = {
      {R"({"items": [{"id": 1, "log": [[17, "a\"b"], [18, "\u00e9\ud83d\ude00"]]}], "n": null})",
       ""},
      {R"({ })", ""},
      {R"([ ])", ""},
      {"[\n  [1767225600, \"caf\xc3\xa9 \\n \xe2\x82\xac\"],\n  true, false, -0.5e+3, 0, \"\"\n]",
       ""},
      {deep, ""},
      {R"("x")", ""},
      {R"(-12.5E-3)", ""},
      {R"({"a": 1,})", "key must be a string"},
      {R"({"a" 1})", "expected `:`"},
      {R"({1: 2})", "key must be a string"},
      {R"([1 2])", "expected `,`"},
      {R"([1,])", "expected value"},
      {R"([[1], [2})", "expected `,`"},
      {R"({"a": [tru]})", "expected value"},
      {R"([01])", "expected `,`"},
      {R"([1.])", "invalid number"},
      {R"([-])", "invalid number"},
      {R"({"a": ["\x"]})", "invalid escape"},
      {R"(["\u12"])", "invalid escape"},
      {R"(["\udc00"])", "lone trailing surrogate in hex escape"},
      {R"(["\ud800\u0041"])", "invalid unicode code point"},
      {"[\"\xc3\\n\xa9\"]", "invalid UTF-8 in a string"},
      {R"({"a": [1, 2)", "EOF while parsing"},
      {"[" + deep + "]", "recursion limit exceeded"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string text = *c.error == '\0' ? c.text + "|" : c.text;
    Reader r(text);
    const bool skipped = r.skip();
    if (*c.error == '\0') {
      ASSERT_TRUE(skipped) << r.error();
      EXPECT_EQ(text.substr(r.offset()), "|");
      continue;
    }
    EXPECT_FALSE(skipped);
    EXPECT_TRUE(r.error().starts_with(c.error)) << r.error();
  }
}

TEST(JsonReader, CapsNesting) {
  const std::string deep = std::string(65, '[') + std::string(65, ']');
  Reader r(deep);
  EXPECT_FALSE(r.skip());
  EXPECT_EQ(r.error(), "recursion limit exceeded");
}

// Integers of every length around the short path's limits read as std::from_chars reads them,
// and what is not an integer of the type fails with the type's message.
TEST(JsonReader, IntegersAtEveryLengthAndEdge) {
  struct Case {
    const char* text;
    std::optional<std::uint64_t> u;
    std::optional<std::int64_t> i;
  };
  const Case cases[] = {
      {"0", 0, 0},
      {"-0", std::nullopt, 0},
      {"7", 7, 7},
      {"999999999999999999", 999999999999999999u, 999999999999999999},
      {"1000000000000000000", 1000000000000000000u, 1000000000000000000},
      {"9223372036854775807", 9223372036854775807u, 9223372036854775807},
      {"9223372036854775808", 9223372036854775808u, std::nullopt},
      {"9999999999999999999", 9999999999999999999u, std::nullopt},
      {"18446744073709551615", 18446744073709551615u, std::nullopt},
      {"18446744073709551616", std::nullopt, std::nullopt},
      {"-999999999999999999", std::nullopt, -999999999999999999},
      {"-9223372036854775808", std::nullopt, std::numeric_limits<std::int64_t>::min()},
      {"-9223372036854775809", std::nullopt, std::nullopt},
      {"12e3", std::nullopt, std::nullopt},
      {"12.0", std::nullopt, std::nullopt},
      {"01", std::nullopt, std::nullopt},
      {"-", std::nullopt, std::nullopt},
      {"-a", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    {
      Reader r(c.text);
      std::uint64_t u = 1;
      const bool read = r.u64(u) && r.at_end();
      ASSERT_EQ(read, c.u.has_value()) << r.error();
      if (c.u) {
        EXPECT_EQ(u, *c.u);
      }
    }
    {
      Reader r(c.text);
      std::int64_t i = 1;
      const bool read = r.i64(i) && r.at_end();
      ASSERT_EQ(read, c.i.has_value()) << r.error();
      if (c.i) {
        EXPECT_EQ(i, *c.i);
      }
    }
  }
  // The messages that saved lists show stay as they were.
  Reader minus("-5");
  std::uint64_t u = 0;
  EXPECT_FALSE(minus.u64(u));
  EXPECT_EQ(minus.error(), "invalid value: integer `-5`, expected u64");
  Reader floating("2.5");
  std::int64_t i = 0;
  EXPECT_FALSE(floating.i64(i));
  EXPECT_EQ(floating.error(), "invalid type: floating point, expected i64");
}

// Strings and white space are scanned many bytes at a time: a byte that ends the plain run,
// and one that needs the UTF-8 check, are found at every place of texts of every length
// around those blocks, by the reader and by the writer alike.
TEST(JsonReader, StringsAndSpaceAtEveryLengthAndPlace) {
  struct Mark {
    const char* name;
    std::string in_json;              // as it stands inside the quotes
    std::optional<std::string> read;  // what it reads as; none: the string fails
    const char* error = "";
  };
  const Mark marks[] = {
      {"an escape", "\\n", "\n"},
      {"an escaped quote", "\\\"", "\""},
      {"two-byte UTF-8", "\xc3\xa9", "\xc3\xa9"},
      {"four-byte UTF-8", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
      {"DEL, plain", "\x7f", "\x7f"},
      {"a control character", "\x01", std::nullopt, "control character in a string"},
      {"a lone UTF-8 lead byte", "\xc3", std::nullopt, "invalid UTF-8 in a string"},
      {"a stray continuation byte", "\x80", std::nullopt, "invalid UTF-8 in a string"},
  };
  for (std::size_t length = 0; length <= 40; ++length) {
    const std::string plain(length, 'a');
    {
      SCOPED_TRACE("plain, length " + std::to_string(length));
      const std::string text = "\"" + plain + "\"";
      Reader r(text);
      std::string s;
      ASSERT_TRUE(r.string(s)) << r.error();
      EXPECT_EQ(s, plain);
    }
    for (const Mark& mark : marks) {
      for (std::size_t at = 0; at <= length; ++at) {
        SCOPED_TRACE(std::string(mark.name) + " at " + std::to_string(at) + " of " +
                     std::to_string(length));
        const std::string text =
            "\"" + plain.substr(0, at) + mark.in_json + plain.substr(at) + "\"";
        Reader r(text);
        std::string s;
        const bool read = r.string(s);
        ASSERT_EQ(read, mark.read.has_value()) << r.error();
        // Skipped, the string is taken or refused alike, with the same words.
        Reader skipped(text);
        EXPECT_EQ(skipped.skip(), read);
        EXPECT_EQ(skipped.error(), r.error());
        if (!read) {
          EXPECT_EQ(r.error(), mark.error);
          continue;
        }
        EXPECT_EQ(skipped.offset(), text.size());
        const std::string expected = plain.substr(0, at) + *mark.read + plain.substr(at);
        EXPECT_EQ(s, expected);
        std::string written;
        Writer w(written);
        w.string(expected);
        ASSERT_TRUE(w.ok()) << w.error();
        EXPECT_EQ(written, nlohmann::json(expected).dump());
      }
    }
    // White space of every length, its last byte each of the four kinds, around a value.
    for (const char last : {' ', '\n', '\r', '\t'}) {
      SCOPED_TRACE("white space of " + std::to_string(length) + " ending in " +
                   std::to_string(static_cast<int>(last)));
      std::string space = std::string(length, ' ');
      if (length > 0) space.back() = last;
      if (length > 2) space[length / 2] = '\n';
      const std::string text = "[" + space + "7" + space + "," + space + "8" + space + "]" + space;
      Reader r(text);
      std::uint64_t a = 0;
      std::uint64_t b = 0;
      ASSERT_TRUE(r.begin_array());
      ASSERT_TRUE(r.next_element());
      ASSERT_TRUE(r.u64(a));
      ASSERT_TRUE(r.next_element());
      ASSERT_TRUE(r.u64(b));
      EXPECT_FALSE(r.next_element());
      EXPECT_TRUE(r.ok()) << r.error();
      EXPECT_TRUE(r.at_end());
      EXPECT_EQ(a * 10 + b, 78u);
    }
  }
}

}  // namespace
