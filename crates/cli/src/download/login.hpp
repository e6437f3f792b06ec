#pragma once
// A sign-in given in the address of a command-line download. The requests carry it in an
// Authorization header; the resume state keeps it sealed for this user, so the password is
// never written in the clear.

#include <optional>
#include <string>

#include "jvr_engine/http/headers.hpp"
#include "jvr_engine/url/url.hpp"

namespace jvr_cli {

// Takes the user name and password out of `address` into an Authorization header (unless
// `headers` has one) and gives their sealed form for the resume state; none without a
// password, or when sealing fails (the run then keeps no sign-in to resume with).
std::optional<std::string> take_login(jvr_engine::url::Url& address,
                                      jvr_engine::http::Headers& headers);

// The sign-in a resume state kept, as the Authorization header of the resumed run (unless
// `headers` has one). A sign-in that does not open here is left out.
void give_login(const std::optional<std::string>& sealed, jvr_engine::http::Headers& headers);

}  // namespace jvr_cli
