/*
 * Checks how a column layout is read from JSON and written back, and what a bad one costs the list
 * that holds it. Small texts go through a reader helper that reports a failure with its place, and
 * layouts go through a writer helper whose output is compared as text or read again. The last test
 * works a level higher: it loads a list file from a temporary folder and looks at both the loaded
 * data and the captured log.
 */
#include "store/layout_json.hpp"

#include <limits>
#include <sstream>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include "jvr_test/temp_dir.hpp"
#include "skerrydownloadmanager/store/list_file.hpp"

namespace {

namespace store = skerrydownloadmanager::store;
namespace json = kiln_json;
using skerrydownloadmanager::list::Layout;

// Keeps two outcomes apart: the expected carries a failure with its place, while an empty optional
// inside a success means the text was null. Text left over after the layout counts as a failure
// too, since read_layout stops where its own value ends.
std::expected<std::optional<Layout>, std::string> layout_from(std::string_view text) {
  json::Reader r(text);
  std::optional<Layout> out;
  if (!store::read_layout(r, out)) return std::unexpected(r.error() + " at " + r.where());
  if (!r.at_end()) return std::unexpected("not read to its end");
  return out;
}

// The writer appends to the string it was given, so its state is checked before that string is
// handed back.
std::string written(const std::optional<Layout>& layout) {
  std::string out;
  json::Writer w(out);
  store::write_layout(w, layout);
  EXPECT_TRUE(w.ok()) << w.error();
  return out;
}

TEST(LayoutJson, ReadsEveryFormAndRefusesBadOnesWithTheirPlace) {
  struct Case {
    const char* name;
    const char* text;
    std::optional<Layout> layout;  // when it reads
    const char* error;             // the whole error when it does not
  };
  // The members stand in the order of the array form: order, widths, visible, sort, status_fits.
  // The last two are optional and empty here, so leaving them out and giving null must both read
  // as this value.
  const Layout three{{0}, {150.0f}, {true}, {}, {}};
  // The expected columns count from 1. A wrong value is reported where it starts, as the "2" at
  // column 16 of the widths text, but a missing field only shows once the object is closed: {} is
  // two characters long and gives column 3. A repeated key is reported just after its colon.
  const Case cases[] = {
      {"null is no layout", "null", std::nullopt, nullptr},
      {"the three required keys alone", R"({"order": [0], "widths": [150], "visible": [true]})",
       three, nullptr},
      {"all keys, unknown ones skipped whatever they hold",
       R"({"later": {"x": [1, {"y": null}]}, "order": [2, 0], "widths": [1.5, 80],
           "visible": [false], "sort": [3, true], "status_fits": false, "more": [[]]})",
       Layout{{2, 0}, {1.5f, 80.0f}, {false}, {{3, true}}, false}, nullptr},
      {"null sort and status_fits",
       R"({"order": [0], "widths": [150.0], "visible": [true], "sort": null, "status_fits": null})",
       three, nullptr},
      {"lengths and ids are not checked here",
       R"({"order": [14, 14], "widths": [], "visible": [true, true, true]})",
       Layout{{14, 14}, {}, {true, true, true}, {}, {}}, nullptr},
      {"the array form without status_fits", R"([[0], [150], [true], null])", three, nullptr},
      {"the array form with all five", R"([[0], [150], [true], [0, false], true])",
       Layout{{0}, {150.0f}, {true}, {{0, false}}, true}, nullptr},
      {"an empty object", "{}", std::nullopt, "missing field `order` at line 1 column 3"},
      {"the first missing one is named", R"({"order": [], "visible": []})", std::nullopt,
       "missing field `widths` at line 1 column 29"},
      {"a key given twice", "{\"order\": [],\n \"order\": []}", std::nullopt,
       "duplicate field `order` at line 2 column 10"},
      {"an array that ends early", "[[0], [1]]", std::nullopt,
       "invalid length 2, expected struct Layout with 5 elements at line 1 column 11"},
      {"an element after the fifth", "[[], [], [], null, null, 1]", std::nullopt,
       "trailing characters at line 1 column 25"},
      {"another type", R"("wide")", std::nullopt,
       "invalid type: string, expected struct Layout at line 1 column 1"},
      {"a text among the widths", R"({"widths": [1, "2"]})", std::nullopt,
       "invalid type: string, expected f32 at line 1 column 16"},
      {"a negative column", R"({"order": [-1]})", std::nullopt,
       "invalid value: integer `-1`, expected u64 at line 1 column 12"},
      {"a fractional column", R"({"order": [1.5]})", std::nullopt,
       "invalid type: floating point, expected u64 at line 1 column 12"},
      {"a number for a flag", R"({"visible": [1]})", std::nullopt,
       "invalid type: number, expected a boolean at line 1 column 14"},
      {"a sort of one element", R"({"sort": [3]})", std::nullopt,
       "invalid length 1, expected a tuple of size 2 at line 1 column 13"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = layout_from(c.text);
    // A null error marks the rows that read. The layout cannot tell them apart, because it is
    // empty both for the text null and for the failures.
    if (c.error) {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), c.error);
    } else {
      ASSERT_TRUE(got) << got.error();
      EXPECT_EQ(*got, c.layout);
    }
  }
}

TEST(LayoutJson, NullWidthsReadAsNoneAndNonNumbersAreWrittenAsNull) {
  // JSON has no number for NaN or infinity, so both are written as null, and null reads back as
  // NaN. The infinity is therefore not restored, and the widths are compared one by one because
  // NaN is unequal to itself.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Layout layout{{1, 0},
                      {nan, std::numeric_limits<float>::infinity(), 62.5f, 132.0f},
                      {true, false},
                      {{2, false}},
                      true};
  const std::string text = written(layout);
  EXPECT_EQ(text, R"({
  "order": [
    1,
    0
  ],
  "widths": [
    null,
    null,
    62.5,
    132.0
  ],
  "visible": [
    true,
    false
  ],
  "sort": [
    2,
    false
  ],
  "status_fits": true
})");
  auto back = layout_from(text);
  ASSERT_TRUE(back && *back) << (back ? "" : back.error());
  ASSERT_EQ((*back)->widths.size(), 4u);
  EXPECT_TRUE(std::isnan((*back)->widths[0]));
  EXPECT_TRUE(std::isnan((*back)->widths[1]));
  EXPECT_EQ((*back)->widths[2], 62.5f);
  EXPECT_EQ((*back)->sort, layout.sort);
  EXPECT_EQ(written(std::nullopt), "null");
}

// A bad layout once sent the whole list into backup recovery, where the newest downloads
// could be lost.
TEST(LayoutJson, ABadLayoutCostsOnlyTheColumns) {
  jvr_test::TempDir dir;
  const auto list = dir.path() / "downloads.json";
  std::ostringstream logged;
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(logged);
  // The sink refers to the local stream, so the earlier logger must be back before this function
  // ends. The checks up to that point are EXPECT ones, which go on after a failure and so still
  // reach the line that restores it.
  auto previous = spdlog::default_logger();
  spdlog::set_default_logger(std::make_shared<spdlog::logger>("test", sink));
  const char* cases[] = {R"({})", R"({"order": [0], "widths": [1], "visible": "yes"})"};
  for (const char* columns : cases) {
    SCOPED_TRACE(columns);
    // Emptied for each case, so after the loop the stream holds just the lines of the last one.
    logged.str("");
    jvr_test::write_file(list, std::string(R"({"version": 2, "next_id": 3, "items": [
      {"id": 1, "url": "https://a.example/x", "file_name": "x", "dest": "/d/x", "downloaded": 0,
       "status": "Stopped", "category": "General", "description": ""},
      {"id": 2, "url": "https://a.example/y", "file_name": "y", "dest": "/d/y", "downloaded": 0,
       "status": "Stopped", "category": "General", "description": ""}],
      "columns": )") + columns + "}");
    auto loaded = store::load_from(list);
    EXPECT_EQ(loaded.items.size(), 2u);
    EXPECT_EQ(loaded.next_id, 3u);
    EXPECT_FALSE(loaded.columns);
    EXPECT_FALSE(store::blocked_reason(list));
    EXPECT_NE(logged.str().find("list file: columns: "), std::string::npos) << logged.str();
    EXPECT_NE(logged.str().find("; the default columns instead"), std::string::npos);
  }
  EXPECT_NE(logged.str().find("invalid type: string, expected a sequence at line 6"),
            std::string::npos)
      << logged.str();
  spdlog::set_default_logger(previous);
}

}  // namespace
