/*
 * Checks that an error built from an errno value answers by kind, by message and by raw number.
 */
#include "kiln_os/io_error.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(IoError, CarriesKindAndSystemText) {
  auto e = kiln_os::IoError::from_errno(ENOENT);
  EXPECT_TRUE(e.is(std::errc::no_such_file_or_directory));
  EXPECT_EQ(e.message, "No such file or directory (os error 2)");
  EXPECT_EQ(e.os_code(), ENOENT);
}

}  // namespace
