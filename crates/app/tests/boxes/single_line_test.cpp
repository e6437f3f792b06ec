/*
 * Registers one empty test that passes once this code builds.
 */
#include <gtest/gtest.h>
TEST(Boxes, Builds) {}
