/*
 * Gathers the length, headers, URL, remote and status that a Response reports into one Head value.
 */
#include "jvr_engine/http/client.hpp"
#include "jvr_engine/http/head.hpp"

namespace jvr_engine::http {

Head Head::of(const Response& answer) {
  Head head;
  head.len = answer.content_length();
  head.headers = answer.headers();
  head.url = answer.url();
  head.remote = answer.remote();
  head.status = answer.status();
  return head;
}

}  // namespace jvr_engine::http
