/*
 * Checks the filter from text to level: which directive decides for a target, which texts are
 * refused, and what the default list lets through.
 */
#include "jvr_crash/logs/filter.hpp"

#include <gtest/gtest.h>

namespace jvr_crash::logs {
namespace {

using spdlog::level::level_enum;

TEST(LogFilter, LevelOfATargetComesFromItsMostSpecificDirective) {
  struct Case {
    const char* directives;
    const char* target;
    level_enum expected;
  };
  // The cases cover a parent with and without "::", a longer target beating its parent, no
  // matching directive (off), a target alone (trace), upper case, and spaces around the
  // separators.
  const Case cases[] = {
      {"warn,jvr_engine=info", "jvr_engine", spdlog::level::info},
      {"warn,jvr_engine=info", "jvr_engine::download", spdlog::level::info},
      {"warn,jvr_engine=info", "jvr_engine_other", spdlog::level::warn},
      {"warn,jvr_engine=info,jvr_engine::dns=error", "jvr_engine::dns::tls", spdlog::level::err},
      {"debug", "anything::at_all", spdlog::level::debug},
      {"jvr_ipc=info", "jvr_engine", spdlog::level::off},
      {"jvr_ipc", "jvr_ipc::server", spdlog::level::trace},
      {"INFO", "x", spdlog::level::info},
      {" warn , jvr = debug ", "jvr::x", spdlog::level::debug},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.directives) + " / " + c.target);
    const auto list = parse_directives(c.directives);
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(level_for(*list, c.target), c.expected);
  }
}

TEST(LogFilter, OneMalformedDirectiveRefusesTheWholeList) {
  // In turn: an unknown level, an empty target, an empty level, a character no target may have,
  // and a space inside a name. The valid "warn" before a bad piece does not save the list.
  for (const char* text : {"warn,jvr=loud", "=info", "jvr=", "warn,jvr[span]=info", "a b"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_directives(text).has_value());
  }
}

TEST(LogFilter, DefaultListWarnsButTellsTheProgramsOwnInfo) {
  const auto list = default_directives();
  EXPECT_EQ(level_for(list, "curl"), spdlog::level::warn);
  EXPECT_EQ(level_for(list, "skerrydownloadmanager::headless"), spdlog::level::info);
  EXPECT_EQ(level_for(list, "jvr_ipc"), spdlog::level::info);
  EXPECT_EQ(level_for(list, "jvr_remote"), spdlog::level::info);
  // Not in the default list, and "jvr" does not cover it without "::", so the bare warn applies.
  EXPECT_EQ(level_for(list, "jvr_debrid"), spdlog::level::warn);
  EXPECT_EQ(level_for(list, "jvr_crash::monitor"), spdlog::level::info);
  EXPECT_EQ(level_for(list, "jvr_crash::analyze"), spdlog::level::err);
  // Takes err from "jvr_crash::symbols", which is longer than the "jvr_crash" entry with info.
  EXPECT_EQ(level_for(list, "jvr_crash::symbols::store"), spdlog::level::err);
}

}  // namespace
}  // namespace jvr_crash::logs
