/*
 * Gathers an HTTP response's status, headers, length, URL and remote address into a Head, leaving
 * the body alone.
 */
#include "jvr_engine/download/head.hpp"
#include "jvr_engine/http/client.hpp"

namespace jvr_engine::download {

Head Head::of(const http::Response& answer) {
  Head head;
  head.len = answer.content_length();
  head.headers = answer.headers();
  head.url = answer.url();
  head.remote = answer.remote();
  head.status = answer.status();
  return head;
}

}  // namespace jvr_engine::download
