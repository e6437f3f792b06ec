#pragma once

#include <string_view>

#include "jvr_engine/url/url.hpp"

namespace model_test {

// An address the test knows to be valid.
inline jvr_engine::url::Url url(std::string_view text) {
  return jvr_engine::url::Url::parse(text).value();
}

}  // namespace model_test
