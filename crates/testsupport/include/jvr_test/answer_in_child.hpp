#pragma once
// A call that may block for ever or fill the memory, made where neither holds the test: in a
// forked copy of the test process, killed past a "never happens" limit.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace jvr_test {

// What `call` returned, computed in a child process forked from this one, whose address space
// may grow by a few gigabytes at most (without a sanitizer, whose shadow memory a cap would
// starve). None when the child gave no answer within `limit` (it is killed then), threw, or
// ended otherwise. The call runs in a copy of the test: it may read what the test made, and
// what it changes stays in the child.
std::optional<std::string> answer_in_child(const std::function<std::string()>& call,
                                           std::chrono::seconds limit = std::chrono::seconds(60));

}  // namespace jvr_test
