/*
 * Reads small settings texts and checks what becomes of the renderer member: a name that isn't
 * known still reads, leaving no choice.
 */
#include <gtest/gtest.h>

#include "skerrydownloadmanager/settings/json.hpp"

namespace {

using skerrydownloadmanager::renderer::Api;
using skerrydownloadmanager::settings::read_text;

TEST(RendererSetting, AnUnknownNameIsNoChoiceButAWrongTypeStaysAnError) {
  struct Case {
    const char* text;
    bool ok;
    std::optional<Api> want;
  };
  // "dx13" as a string passes with no choice, yet as an object's key it is an error, like the
  // number 3.
  const Case cases[] = {
      {R"({"renderer": "direct3d"})", true, Api::Direct3D},
      {R"({"renderer": {"metal": null}})", true, Api::Metal},
      {R"({"renderer": "OpenGL"})", true, std::nullopt},
      {R"({"renderer": "dx13"})", true, std::nullopt},
      {R"({"renderer": 3})", false, std::nullopt},
      {R"({"renderer": {"dx13": null}})", false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto s = read_text(c.text);
    ASSERT_EQ(s.has_value(), c.ok);
    if (s) {
      EXPECT_EQ(s->renderer, c.want);
    }
  }
}

}  // namespace
