#include "kiln_text/fnv.hpp"

#include <gtest/gtest.h>

namespace {

// The published 64-bit FNV-1a vectors; a change here would re-key every cache and file that
// keeps these hashes.
TEST(Fnv1a, GivesThePublishedValuesAndHashesPiecesAsOneText) {
  EXPECT_EQ(kiln_text::fnv1a(""), 0xcbf29ce484222325ULL);
  EXPECT_EQ(kiln_text::fnv1a("a"), 0xaf63dc4c8601ec8cULL);
  EXPECT_EQ(kiln_text::fnv1a("foobar"), 0x85944171f73967e8ULL);
  EXPECT_EQ(kiln_text::Fnv1a{}.add("foo").add("bar").value(), kiln_text::fnv1a("foobar"));
  static_assert(kiln_text::fnv1a("a") == 0xaf63dc4c8601ec8cULL);
}

}  // namespace
