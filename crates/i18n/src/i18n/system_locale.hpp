#pragma once
// The user's preferred interface languages, read from the locale variables.

#include <functional>
#include <string>
#include <vector>

namespace skerrydownloadmanager::i18n {

using Getenv = std::function<const char*(const char*)>;

// LANGUAGE's colon-separated list (as gettext reads it: not under the C locale), then the
// messages locale: LC_ALL, else LC_MESSAGES, else LANG.
std::vector<std::string> preferred_languages(const Getenv& getenv);

}  // namespace skerrydownloadmanager::i18n
