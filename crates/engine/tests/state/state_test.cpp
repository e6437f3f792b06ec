#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "jvr_engine/state/resume_state.hpp"
#include "jvr_engine/state/validators.hpp"
#include "jvr_platform/io_error.hpp"
#include "jvr_platform/unique_fd.hpp"
#include "jvr_test/temp_dir.hpp"
#include "url/known_address.hpp"

namespace jvr_engine::state {
namespace {

namespace fs = std::filesystem;
using planner::SavedSegment;

const fs::path kData = fs::path(JVR_ENGINE_TEST_DATA) / "state";

using url::at;

// The record that full.jvr.json holds.
ResumeState full_state() {
  ResumeState s;
  s.url = at("https://user:secret@example.com/files/report%20final.pdf?token=abc");
  s.final_url = at("https://cdn.example.net/d/report.pdf");
  s.dest = "/downloads/Rapport \u00e9t\u00e9 \"final\"\\draft.pdf";
  s.size = 1048576;
  s.validators = {"\"abc\"", "cdn.example.net", "Sun, 06 Nov 1994 08:49:37 GMT"};
  s.segments = {{0, 524288, 524288}, {524288, 600000, 1048576}};
  s.content_type = "application/pdf; x=\x01\t";
  s.checksum = verify::Hash{verify::Algo::Sha256,
                            {0xe3, 0xb0, 0xc4, 0x42, 0x98, 0xfc, 0x1c, 0x14, 0x9a, 0xfb, 0xf4,
                             0xc8, 0x99, 0x6f, 0xb9, 0x24, 0x27, 0xae, 0x41, 0xe4, 0x64, 0x9b,
                             0x93, 0x4c, 0xa4, 0x95, 0x99, 0x1b, 0x78, 0x52, 0xb8, 0x55}};
  s.final_get = true;
  return s;
}

// The record that minimal.jvr.json holds: nothing optional, no segments, no flags.
ResumeState minimal_state() {
  ResumeState s;
  s.url = at("ftp://files.example.org/pub/data.bin");
  s.final_url = s.url;
  s.dest = "/srv/data.bin";
  return s;
}

constexpr std::string_view kRequiredOnly = R"({
  "version": 1,
  "url": "https://example.com/a.zip",
  "final_url": "https://example.com/a.zip",
  "dest": "/tmp/a.zip",
  "size": 10,
  "segments": [{"start": 0, "cursor": 4, "end": 10}]
})";

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0);
  return st.st_mode & 0777;
}

TEST(ResumeState, WritesTheFixtureByteForByteAndReadsItBack) {
  struct Case {
    const char* fixture;
    ResumeState state;
  };
  const std::vector<Case> cases = {{"full.jvr.json", full_state()},
                                   {"minimal.jvr.json", minimal_state()}};
  jvr_test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::string expected = jvr_test::read_file(kData / c.fixture);
    const fs::path out = dir / c.fixture;
    ASSERT_TRUE(c.state.write(out));
    EXPECT_EQ(jvr_test::read_file(out), expected);

    auto loaded = ResumeState::load(kData / c.fixture);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(*loaded, c.state);
  }
}

TEST(ResumeState, ReadsDefaultsUnknownKeysAndTheArrayForm) {
  jvr_test::TempDir dir;
  jvr_test::write_file(dir / "a.jvr.json", kRequiredOnly);
  auto s = ResumeState::load(dir / "a.jvr.json");
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(s->url.str(), "https://example.com/a.zip");
  EXPECT_EQ(s->size, 10u);
  EXPECT_EQ(s->validators, Validators{});
  EXPECT_EQ(s->content_type, std::nullopt);
  EXPECT_EQ(s->checksum, std::nullopt);
  EXPECT_FALSE(s->asked_as_jvr || s->final_get || s->browser_like);
  EXPECT_EQ(s->segments, (std::vector<SavedSegment>{{0, 4, 10}}));
  EXPECT_EQ(s->downloaded(), 4u);

  std::string extra(kRequiredOnly);
  extra.insert(1, R"("later": {"nested": [1, 2]}, "asked_as_jvr": true, "browser_like": true,)");
  jvr_test::write_file(dir / "b.jvr.json", extra);
  auto b = ResumeState::load(dir / "b.jvr.json");
  ASSERT_TRUE(b) << b.error();
  EXPECT_TRUE(b->asked_as_jvr);
  EXPECT_TRUE(b->browser_like);
  EXPECT_FALSE(b->final_get);

  jvr_test::write_file(dir / "c.jvr.json",
                       R"([1, "https://example.com/a.zip", "https://example.com/b.zip", "/tmp/a",
                           10, ["\"t\"", null, null], null, [[0, 10, 10]], "text/plain",
                           ["Md5", "00112233445566778899AABBCCDDEEFF"], false, true])");
  auto c = ResumeState::load(dir / "c.jvr.json");
  ASSERT_TRUE(c) << c.error();
  EXPECT_EQ(c->final_url.str(), "https://example.com/b.zip");
  EXPECT_EQ(c->validators.etag, "\"t\"");
  EXPECT_EQ(c->segments, (std::vector<SavedSegment>{{0, 10, 10}}));
  ASSERT_TRUE(c->checksum);
  EXPECT_EQ(c->checksum->algo, verify::Algo::Md5);
  EXPECT_EQ(c->checksum->value[15], 0xFF);
  EXPECT_TRUE(c->final_get);
  EXPECT_FALSE(c->browser_like);
}

TEST(ResumeState, LoadFailuresNameThePathAndTheCause) {
  // Replaces the first occurrence of `from` in the required-only file.
  auto edit = [](std::string_view from, std::string_view to) {
    std::string text(kRequiredOnly);
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  struct Case {
    const char* name;
    std::optional<std::string> content;  // none: no file
    std::string message;                 // after "<path>: "; empty: any parse message
  };
  const std::vector<Case> cases = {
      {"missing file", std::nullopt, jvr_platform::os_error_text(ENOENT)},
      {"missing segments",
       edit(R"(,
  "segments": [{"start": 0, "cursor": 4, "end": 10}])",
            ""),
       "missing field `segments`"},
      {"missing dest", edit(R"("dest": "/tmp/a.zip",)", ""), "missing field `dest`"},
      {"version 2", edit(R"("version": 1)", R"("version": 2)"), "unsupported version 2"},
      {"duplicate key", edit(R"("size": 10,)", R"("size": 10, "size": 11,)"),
       "duplicate field `size`"},
      {"wrong type", edit(R"("size": 10)", R"("size": "10")"),
       "invalid type: string \"10\", expected u64 for field `size`"},
      {"negative size", edit(R"("size": 10)", R"("size": -1)"),
       "invalid value: integer `-1`, expected u64 for field `size`"},
      {"relative url", edit(R"("url": "https://example.com/a.zip")", R"("url": "/a.zip")"),
       "malformed address for field `url`"},
      {"flag of the wrong type", edit(R"("size": 10,)", R"("size": 10, "final_get": null,)"),
       "invalid type: null, expected a boolean for field `final_get`"},
      {"segment missing its cursor", edit(R"("cursor": 4, )", ""),
       "missing field `cursor` in segment 0 of field `segments`"},
      {"unknown checksum algorithm",
       edit(R"("size": 10,)", R"("size": 10, "checksum": {"algo": "sha256", "value": "00"},)"),
       "unknown variant `sha256`, expected one of `Crc32`, `Md5`, `Sha1`, `Sha256`, `Sha512` "
       "for field `algo` in field `checksum`"},
      {"odd checksum digits",
       edit(R"("size": 10,)", R"("size": 10, "checksum": {"algo": "Md5", "value": "abc"},)"),
       "invalid value: string \"abc\", expected hexadecimal digits of even length for field "
       "`value` in field `checksum`"},
      {"not an object", std::string("\"state\""), ""},
      {"trailing text", std::string(kRequiredOnly) + " x", ""},
      {"byte-order mark", "\xEF\xBB\xBF" + std::string(kRequiredOnly), ""},
      {"truncated", std::string(kRequiredOnly.substr(0, 40)), ""},
      {"empty", std::string(), ""},
  };
  jvr_test::TempDir dir;
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir / ("s" + std::to_string(n++) + ".jvr.json");
    if (c.content) jvr_test::write_file(path, *c.content);
    auto s = ResumeState::load(path);
    ASSERT_FALSE(s);
    const std::string prefix = path.string() + ": ";
    ASSERT_TRUE(s.error().starts_with(prefix)) << s.error();
    if (c.message.empty()) {
      EXPECT_GT(s.error().size(), prefix.size()) << s.error();
    } else {
      EXPECT_EQ(s.error().substr(prefix.size()), c.message);
    }
  }
}

// The array form names the record it expected and where the fault sits, as the object form
// does; the flags are written after the checksum, each only when set, and read back.
TEST(ResumeState, ArrayFormFailuresAndTheFlagsRoundTrip) {
  struct Case {
    const char* name;
    std::string content;
    std::string message;  // after "<path>: "
  };
  const std::vector<Case> cases = {
      {"too many members", R"([1, "a", "b", "c", 1, null, null, [], null, null, false, false,
                               false, null, 1])",
       "invalid length 15, expected struct ResumeState with 14 elements"},
      {"not a record", "7", "invalid type: integer `7`, expected struct ResumeState"},
      {"validators of the wrong type",
       R"([1, "https://a.example/", "https://a.example/", "/tmp/a", 1, "x"])",
       "invalid type: string \"x\", expected struct Validators for field `validators`"},
      {"validators too long",
       R"([1, "https://a.example/", "https://a.example/", "/tmp/a", 1, [null, null, null, 1]])",
       "invalid length 4, expected struct Validators with 3 elements for field `validators`"},
      {"validator tag of the wrong type",
       R"([1, "https://a.example/", "https://a.example/", "/tmp/a", 1, [1]])",
       "invalid type: integer `1`, expected a string for field `etag` in field `validators`"},
      {"segment too long",
       R"([1, "https://a.example/", "https://a.example/", "/tmp/a", 1, [], null,
           [[0, 1, 1, 1]]])",
       "invalid length 4, expected struct SavedSegment with 3 elements in segment 0 of field "
       "`segments`"},
      {"segments not a list",
       R"([1, "https://a.example/", "https://a.example/", "/tmp/a", 1, [], null, {}])",
       "invalid type: a map, expected a sequence for field `segments`"},
      {"checksum without its value",
       R"([1, "https://a.example/", "https://a.example/", "/tmp/a", 1, [], null, [], null,
           ["Md5"]])",
       "missing field `value` in field `checksum`"},
      {"checksum with an unknown algorithm and no value",
       R"([1, "https://a.example/", "https://a.example/", "/tmp/a", 1, [], null, [], null,
           ["md5"]])",
       "missing field `value` in field `checksum`"},
      {"legacy validator of the wrong type",
       R"([1, "https://a.example/", "https://a.example/", "/tmp/a", 1, [], 5, []])",
       "invalid type: integer `5`, expected a string for field `validator`"},
      {"short of the segments", R"([1, "https://a.example/", "https://a.example/", "/tmp/a", 1])",
       "missing field `segments`"},
  };
  jvr_test::TempDir dir;
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir / ("s" + std::to_string(n++) + ".jvr.json");
    jvr_test::write_file(path, c.content);
    auto s = ResumeState::load(path);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error(), path.string() + ": " + c.message);
  }

  ResumeState flags = minimal_state();
  flags.asked_as_jvr = flags.final_get = flags.browser_like = true;
  flags.login = "dpapi:c2VhbGVk";  // carried as the caller gave it
  const fs::path path = dir / "flags.jvr.json";
  ASSERT_TRUE(flags.write(path));
  const std::string text = jvr_test::read_file(path);
  EXPECT_TRUE(text.ends_with(R"("checksum": null,
  "asked_as_jvr": true,
  "final_get": true,
  "browser_like": true,
  "login": "dpapi:c2VhbGVk"
})")) << text;
  auto loaded = ResumeState::load(path);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(*loaded, flags);
}

// A state is read only from a regular file no bigger than a run ever writes: a device, a FIFO
// or a part file named by mistake fails at once instead of filling memory or waiting forever.
TEST(ResumeState, ReadsOnlyWhatCanBeAState) {
  jvr_test::TempDir dir;
  const fs::path fifo = dir / "fifo.jvr.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path part = dir / "big.bin.jvr.part";
  {
    jvr_platform::UniqueFd fd(::open(part.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
    ASSERT_TRUE(fd);
    ASSERT_EQ(::ftruncate(fd.get(), 200 << 20), 0);
  }
  struct Case {
    fs::path path;
    std::string message;
  };
  const Case cases[] = {
      {"/dev/zero", "a device, not a file"},
      {fifo, "a FIFO, not a file"},
      {dir.path(), "a folder, not a file"},
      {part, "too large for a resume state file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    auto s = ResumeState::load(c.path);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error(), c.path.string() + ": " + c.message);
  }
}

// The most segments a plan holds load and rebuild the plan; one more is refused by the reader
// and by the plan alike.
TEST(ResumeState, SegmentsBeyondWhatAPlanHoldsAreRefused) {
  jvr_test::TempDir dir;
  for (const std::size_t count : {planner::kMaxSegments, planner::kMaxSegments + 1}) {
    SCOPED_TRACE(count);
    ResumeState state = minimal_state();
    state.segments.clear();
    for (std::uint64_t i = 0; i < count; ++i)
      state.segments.push_back(SavedSegment{i * 10, i * 10 + 5, i * 10 + 10});
    state.size = count * 10;
    const fs::path path = dir / ("s" + std::to_string(count) + ".jvr.json");
    ASSERT_TRUE(state.write(path).has_value());
    auto loaded = ResumeState::load(path);
    auto plan = planner::Planner::resume(state.segments, state.size, 1);
    if (count <= planner::kMaxSegments) {
      ASSERT_TRUE(loaded) << loaded.error();
      EXPECT_EQ(loaded->segments.size(), count);
      EXPECT_TRUE(plan) << plan.error();
      continue;
    }
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error(), path.string() + ": more than 65536 segments in field `segments`");
    ASSERT_FALSE(plan);
    EXPECT_EQ(plan.error(), "more than 65536 segments");
  }
}

TEST(ResumeState, ConvertsTheLegacyValidatorOnce) {
  struct Case {
    const char* name;
    std::string members;  // inserted after the opening brace
    Validators expected;
  };
  const std::vector<Case> cases = {
      {"strong tag", R"("validator": "\"abc\"",)", {"\"abc\"", "example.com", std::nullopt}},
      {"weak tag", R"("validator": "W/\"abc\"",)", {}},
      {"http date",
       R"("validator": "Sun, 06 Nov 1994 08:49:37 GMT",)",
       {std::nullopt, std::nullopt, "Sun, 06 Nov 1994 08:49:37 GMT"}},
      {"anything else", R"("validator": "12345",)", {}},
      {"null", R"("validator": null,)", {}},
      {"next to a stored tag",
       R"("validator": "Sun, 06 Nov 1994 08:49:37 GMT", "validators": {"etag": "\"x\""},)",
       {"\"x\"", std::nullopt, std::nullopt}},
  };
  jvr_test::TempDir dir;
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text(kRequiredOnly);
    text.insert(1, c.members);
    const fs::path path = dir / ("s" + std::to_string(n++) + ".jvr.json");
    jvr_test::write_file(path, text);
    auto s = ResumeState::load(path);
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(s->validators, c.expected);
    EXPECT_EQ(s->validator, std::nullopt);

    // The legacy key is gone from the rewritten file.
    ASSERT_TRUE(s->write(path));
    EXPECT_EQ(jvr_test::read_file(path).find("\"validator\""), std::string::npos);
  }
}

TEST(ResumeState, TheFileIsReadableByItsOwnerOnly) {
  jvr_test::TempDir dir;
  const mode_t old_umask = ::umask(0);
  const fs::path fresh = dir / "new.jvr.json";
  ASSERT_TRUE(full_state().write(fresh));
  EXPECT_EQ(mode_of(fresh), 0600u);

  const fs::path shared = dir / "shared.jvr.json";
  jvr_test::write_file(shared, "{}");
  ASSERT_EQ(::chmod(shared.c_str(), 0644), 0);
  ASSERT_TRUE(full_state().write(shared));
  EXPECT_EQ(mode_of(shared), 0600u);
  ::umask(old_umask);
}

TEST(ResumeState, ADestinationThatIsNotUtf8IsNotWritten) {
  jvr_test::TempDir dir;
  ResumeState s = minimal_state();
  s.dest = "/srv/\xff.bin";
  const fs::path path = dir / "bad.jvr.json";
  auto written = s.write(path);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message, "path contains invalid UTF-8 characters");
  EXPECT_FALSE(fs::exists(path));
}

TEST(ResumeState, SaveFlushesThePartFileBeforeItWrites) {
  jvr_test::TempDir dir;
  const fs::path part = dir / "f.bin.jvr.part";
  const fs::path path = dir / "f.bin.jvr.json";
  jvr_test::write_file(part, std::string(100, 'x'));
  ResumeState s = minimal_state();
  s.size = 100;
  s.segments = {{0, 0, 100}};
  ASSERT_TRUE(s.write(path));
  const std::string before = jvr_test::read_file(path);

  // A flush that fails leaves both the record and the file as they were.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  jvr_platform::UniqueFd read_end(fds[0]), write_end(fds[1]);
  auto failed = s.save(path, {{0, 50, 100}}, write_end.get());  // a pipe cannot be synced
  ASSERT_FALSE(failed);
  EXPECT_EQ(s.segments, (std::vector<SavedSegment>{{0, 0, 100}}));
  EXPECT_EQ(jvr_test::read_file(path), before);

  auto missing = s.save(path, {{0, 50, 100}}, dir / "gone.jvr.part");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().is(std::errc::no_such_file_or_directory));
  EXPECT_EQ(jvr_test::read_file(path), before);

  jvr_platform::UniqueFd fd(::open(part.c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_TRUE(fd);
  ASSERT_TRUE(s.save(path, {{0, 50, 100}}, fd.get()));
  EXPECT_EQ(s.segments, (std::vector<SavedSegment>{{0, 50, 100}}));
  ASSERT_TRUE(s.save(path, {{0, 60, 100}}, part));
  auto back = ResumeState::load(path);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->segments, (std::vector<SavedSegment>{{0, 60, 100}}));
  EXPECT_EQ(*back, s);
}

// Only segments that claim bytes wait for the part file's flush: a pipe, which cannot be
// synced, stands for a part file whose flush fails.
TEST(ResumeState, SaveWithoutAFlushOnlyWhenNoByteIsClaimed) {
  struct Case {
    std::string_view what;
    std::vector<SavedSegment> segments;
    bool written;
  };
  const std::vector<Case> cases = {
      {"no segments", {}, true},
      {"segments at their starts", {{0, 0, 50}, {50, 50, 100}}, true},
      {"one byte in the second segment", {{0, 0, 50}, {50, 51, 100}}, false},
      {"the whole file", {{0, 100, 100}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    jvr_test::TempDir dir;
    const fs::path path = dir / "f.bin.jvr.json";
    ResumeState s = minimal_state();
    s.size = 100;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    jvr_platform::UniqueFd read_end(fds[0]), write_end(fds[1]);
    auto saved = s.save(path, c.segments, write_end.get());
    EXPECT_EQ(saved.has_value(), c.written);
    EXPECT_EQ(fs::exists(path), c.written);
    if (!c.written) continue;
    auto back = ResumeState::load(path);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->segments, c.segments);
  }
}

TEST(ResumeState, StatePathAppendsToTheWholeName) {
  EXPECT_EQ(state_path("/d/report.pdf"), fs::path("/d/report.pdf.jvr.json"));
  EXPECT_EQ(state_path("noext"), fs::path("noext.jvr.json"));
}

TEST(Validators, StrongTagsHaveQuotesAtBothEndsOnly) {
  struct Case {
    std::string_view tag;
    bool strong;
  };
  const std::vector<Case> cases = {
      {"\"abc\"", true}, {"\"\"", true},      {"W/\"abc\"", false}, {"abc", false},
      {"\"", false},     {"\"a\"b\"", false}, {"", false},          {"\"abc", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tag));
    EXPECT_EQ(is_strong_etag(c.tag), c.strong);
  }
}

TEST(Validators, IfRangeSendsTheTagOnlyToItsHost) {
  struct Case {
    const char* name;
    Validators v;
    std::optional<std::string_view> host;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"same host", {"\"t\"", "a.com", "date"}, "a.com", "\"t\""},
      {"other host", {"\"t\"", "a.com", "date"}, "b.com", "date"},
      {"other host, no date", {"\"t\"", "a.com", std::nullopt}, "b.com", std::nullopt},
      {"no hosts at all", {"\"t\"", std::nullopt, "date"}, std::nullopt, "\"t\""},
      {"asked host missing", {"\"t\"", "a.com", "date"}, std::nullopt, "date"},
      {"tag host missing", {"\"t\"", std::nullopt, "date"}, "a.com", "date"},
      {"date only", {std::nullopt, std::nullopt, "date"}, "a.com", "date"},
      {"nothing", {}, "a.com", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.v.if_range(c.host), c.expected);
  }
}

TEST(Validators, FromResponseKeepsOnlyWhatProvesTheSameFile) {
  const std::string lm = "Sun, 06 Nov 1994 08:49:37 GMT";
  struct Case {
    const char* name;
    http::Headers headers;
    Validators expected;
  };
  const std::vector<Case> cases = {
      {"strong tag and an older date",
       {{"ETag", "  \"v1\" "}, {"Last-Modified", lm}, {"Date", "Sun, 06 Nov 1994 08:49:38 GMT"}},
       {"\"v1\"", "cdn.example.net", lm}},
      {"weak tag voids everything",
       {{"ETag", "W/\"v1\""}, {"Last-Modified", lm}, {"Date", "Mon, 07 Nov 1994 08:49:37 GMT"}},
       {}},
      {"no tag, date one second later",
       {{"Last-Modified", lm}, {"Date", "Sun, 06 Nov 1994 08:49:38 GMT"}},
       {std::nullopt, std::nullopt, lm}},
      {"date equal to last-modified", {{"Last-Modified", lm}, {"Date", lm}}, {}},
      {"date before last-modified",
       {{"Last-Modified", lm}, {"Date", "Sun, 06 Nov 1994 08:49:36 GMT"}},
       {}},
      {"no date", {{"Last-Modified", lm}}, {}},
      {"unreadable last-modified",
       {{"Last-Modified", "yesterday"}, {"Date", "Sun, 06 Nov 1994 08:49:38 GMT"}},
       {}},
      {"obsolete date forms",
       {{"Last-Modified", "Sunday, 06-Nov-94 08:49:37 GMT"}, {"Date", "Sun Nov  6 08:49:40 1994"}},
       {std::nullopt, std::nullopt, "Sunday, 06-Nov-94 08:49:37 GMT"}},
      {"weekday that does not match",
       {{"Last-Modified", "Mon, 06 Nov 1994 08:49:37 GMT"},
        {"Date", "Mon, 07 Nov 1994 08:49:37 GMT"}},
       {}},
      {"tag of bytes that are not text", {{"ETag", "\"\xff\""}}, {}},
      {"nothing", {}, {}},
  };
  const url::Url final_address = at("https://cdn.example.net/f.bin");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Validators::from_response(c.headers, final_address), c.expected);
  }
  EXPECT_EQ(Validators::from_response({{"ETag", "\"v\""}}, at("file:///tmp/x")).etag_host,
            std::nullopt);
}

}  // namespace
}  // namespace jvr_engine::state
