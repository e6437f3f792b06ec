#pragma once
// The receiver's routes, its refusals and the headers that let any page read its answers.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "jvr_cnl/cnl.hpp"
#include "jvr_http/http.hpp"

namespace jvr_cnl {

// An "application/x-www-form-urlencoded" body; a repeated name keeps its last value.
std::map<std::string, std::string> form(std::string_view body);

// Status 200, plain text, the message and a line end.
jvr_http::Response text(std::string_view message);

std::shared_ptr<const jvr_http::Router> router(std::shared_ptr<const Callback> callback,
                                               std::shared_ptr<Rate> rate);

}  // namespace jvr_cnl
