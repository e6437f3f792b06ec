#include "kiln_json/json_read.hpp"

#include <gtest/gtest.h>

#include <string>

#include "kiln_text/utf8.hpp"

namespace {

using kiln_json::ObjectReader;
using kiln_json::parse;
using kiln_json::Shape;

TEST(JsonRead, RefusesWhatALenientReaderWouldTake) {
  struct Case {
    const char* text;
    const char* error;  // a part of the expected error
  } cases[] = {
      {R"({"a":1,"a":2})", "duplicate field `a`"},
      {R"({"x":{"b":true,"b":false}})", "duplicate field `b`"},
      {R"({"a":1} {"b":2})", "syntax error"},
      {R"({"a":1}x)", "syntax error"},
      {R"({"a":)", "syntax error"},
      {"", "syntax error"},
      {"{\"a\":\"\xC3\x28\"}", "syntax error"},  // not UTF-8
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto v = parse(c.text);
    ASSERT_FALSE(v);
    EXPECT_NE(v.error().find(c.error), std::string::npos) << v.error();
  }
}

TEST(JsonRead, NestingIsCappedAtSixtyFourLevels) {
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(parse(nested(64)));
  auto deep = parse(nested(65));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error(), "recursion limit exceeded");
  // Also inside values that are dropped unread.
  EXPECT_FALSE(parse("{\"skip\":" + nested(64) + "}", Shape::only({"keep"})));
}

TEST(JsonRead, ClosedShapeDropsUnknownKeysAtEveryLevel) {
  Shape shape = Shape::only({{"keep", Shape::only({"inner"})}, {"list", Shape::only({"k"})}});
  auto v = parse(R"({"keep":{"inner":1,"noise":[1,2,{"deep":3}]},"drop":{"x":1},"drop":2,
                    "list":[{"k":1,"z":2},{"k":3}]})",
                 shape);
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ(v->dump(), R"({"keep":{"inner":1},"list":[{"k":1},{"k":3}]})");
}

TEST(JsonRead, NumbersKeepTheirExactType) {
  auto v = parse(
      R"({"max":18446744073709551615,"neg":-1,"frac":1.5,"big":18446744073709551616,
          "u32max":4294967295,"u32over":4294967296,"text":"7"})");
  ASSERT_TRUE(v);
  struct Case {
    const char* key;
    bool u64_ok;
    bool u32_ok;
  } cases[] = {
      {"max", true, false},   {"neg", false, false},  {"frac", false, false},
      {"big", false, false},  {"u32max", true, true}, {"u32over", true, false},
      {"text", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(kiln_json::as_u64((*v)[c.key]).has_value(), c.u64_ok);
    EXPECT_EQ(kiln_json::as_u32((*v)[c.key]).has_value(), c.u32_ok);
  }
  EXPECT_EQ(*kiln_json::as_u64((*v)["max"]), 18446744073709551615ull);
}

TEST(JsonRead, SignedAndSmallIntegersKeepTheirRange) {
  auto v = parse(
      R"([255, 256, -1, 2147483647, 2147483648, -2147483648, -2147483649,
          9223372036854775807, 9223372036854775808, -9223372036854775808, 1.0])");
  ASSERT_TRUE(v);
  struct Case {
    std::size_t at;
    bool u8_ok;
    bool i32_ok;
    bool i64_ok;
  } cases[] = {
      {0, true, true, true},   {1, false, true, true},    {2, false, true, true},
      {3, false, true, true},  {4, false, false, true},   {5, false, true, true},
      {6, false, false, true}, {7, false, false, true},   {8, false, false, false},
      {9, false, false, true}, {10, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    EXPECT_EQ(kiln_json::as_u8((*v)[c.at]).has_value(), c.u8_ok);
    EXPECT_EQ(kiln_json::as_i32((*v)[c.at]).has_value(), c.i32_ok);
    EXPECT_EQ(kiln_json::as_i64((*v)[c.at]).has_value(), c.i64_ok);
  }
  EXPECT_EQ(*kiln_json::as_i64((*v)[9]), INT64_MIN);
  EXPECT_EQ(kiln_json::as_u8((*v)[1]).error(), "invalid value: integer `256`, expected u8");
}

TEST(JsonRead, ObjectReaderNamesTheFirstFault) {
  auto v = parse(R"({"name":"x","count":"3","flag":null})");
  ASSERT_TRUE(v);
  {
    ObjectReader r(*v);
    EXPECT_EQ(r.text("name"), "x");
    EXPECT_EQ(r.opt_text("absent"), std::nullopt);
    EXPECT_EQ(r.opt_bool("flag"), std::nullopt);
    EXPECT_TRUE(r.boolean_or("absent", true));
    EXPECT_TRUE(r.ok());
    r.u64("missing");
    r.u64("count");  // a second fault does not replace the first
    EXPECT_EQ(r.error(), "missing field `missing`");
  }
  {
    ObjectReader r(*v);
    r.u64("count");
    EXPECT_EQ(r.error(), "invalid type: string \"3\", expected u64 for field `count`");
  }
  {
    ObjectReader r(*v);
    r.boolean("flag");
    EXPECT_EQ(r.error(), "invalid type: null, expected a boolean for field `flag`");
  }
  auto list = parse("[1]");
  ObjectReader not_object(*list);
  EXPECT_EQ(not_object.error(), "invalid type: a sequence, expected an object");
}

// The tree is nlohmann's own reading of the text, value for value and kind for kind, and a
// broken text is told in nlohmann's words, which answers and saved messages carry.
TEST(JsonRead, AgreesWithNlohmannOnTreesAndSyntaxErrors) {
  const char* taken[] = {
      R"({"u":18446744073709551615,"i":-9223372036854775808,"z":-0,"f":1.5,"e":2E3,"n":-1e-2})",
      R"({"big":18446744073709551616,"small":-9223372036854775809})",
      R"(["\"\\\/\b\f\n\r\t","\u00e9\ud83d\ude00","plain é 😀",true,false,null,{},[]])",
      " \t\r\n{\"a\" : [ 1 , {\"b\":[[]]} ] }\n",
      "\xEF\xBB\xBF{\"bom\":1}",
      "42",
  };
  for (const char* text : taken) {
    SCOPED_TRACE(text);
    auto v = parse(text);
    ASSERT_TRUE(v) << v.error();
    const auto expected = nlohmann::json::parse(text);
    EXPECT_EQ(*v, expected);
    EXPECT_EQ(v->dump(), expected.dump());
  }
  const char* broken[] = {
      R"({"a":1} {"b":2})",
      R"({"a":1,})",
      R"([1,])",
      R"({"a" 1})",
      R"({a:1})",
      "[01]",
      "[1.]",
      "[-]",
      "[1e]",
      "[tru]",
      "[nul]",
      "\"\x01\"",
      R"(["\x"])",
      R"(["\u12"])",
      R"(["\udc00"])",
      R"(["\ud800"])",
      "[1e400]",
      "\"\xC3\x28\"",
      "\xEF\xBB{}",
      "",
      "   ",
      "{\"a\":1",
  };
  for (const char* text : broken) {
    SCOPED_TRACE(text);
    auto v = parse(text);
    ASSERT_FALSE(v);
    std::string expected;
    try {
      const auto ignored = nlohmann::json::parse(text);
      ADD_FAILURE() << "nlohmann takes " << ignored.dump();
    } catch (const nlohmann::json::exception& ex) {
      expected = ex.what();
      expected.erase(0, expected.find("] ") + 2);
    }
    EXPECT_EQ(v.error(), kiln_text::lossy_utf8(expected));
  }
}

// A strict fault before a break in the syntax is the one told, and the reverse.
TEST(JsonRead, TellsTheFirstFaultInTextOrder) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {R"({"keep":1,"keep":2,})", "duplicate field `keep`"},
      {R"({"keep":1,,"keep":2})", "syntax error while parsing object key"},
      {R"({"keep":{"x":1,"x":2}} x)", "duplicate field `x`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto v = parse(c.text, Shape::only({{"keep", Shape{}}}));
    ASSERT_FALSE(v);
    EXPECT_NE(v.error().find(c.error), std::string::npos) << v.error();
  }
  // Keys a closed shape drops are not checked for repeats.
  EXPECT_TRUE(parse(R"({"drop":1,"drop":2})", Shape::only({"keep"})));
}

}  // namespace
