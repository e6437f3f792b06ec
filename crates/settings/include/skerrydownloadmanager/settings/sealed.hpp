#pragma once
// Secrets of the settings in their stored forms: plain in memory, sealed in the file.
// Stored forms: empty; "dpapi:" and base64 of the secret sealed for this user; "keychain:"
// and a reference to a keychain entry; "plain:" before a text that would otherwise read as
// one of the prefixed forms; anything else is the secret itself (an older file).

#include <optional>
#include <string>
#include <string_view>

namespace skerrydownloadmanager::settings::sealed {

// The "dpapi:" form, made with the user's seal only (never the keychain); an empty secret
// stays empty. None when sealing fails: a secret is never stored in the clear instead.
std::optional<std::string> seal(std::string_view secret);

// The secret a stored text stands for; an empty text when it cannot be opened. Passes the
// text through unchanged while the settings are marked prepared on this thread.
std::string open(std::string_view text);

// The text behind "plain:" when the text is "plain:" before a "keychain:" or "plain:" text.
std::optional<std::string> escaped(std::string_view text);

// How a secret field is written: as it stands while prepared, else sealed (empty when
// sealing fails).
std::string serialize(const std::string& secret);

}  // namespace skerrydownloadmanager::settings::sealed
