/*
 * Drives the two cookie helpers with literal headers, with no client or server involved.
 * set_cookies reduces an answer's Set-Cookie headers to name=value pairs, and add_cookies merges
 * such pairs into a request's Cookie header in place. The last test chains them, as the output of
 * the first is the input of the second.
 */
#include "download/request/cookies.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "jvr_engine/http/headers.hpp"

namespace jvr_engine::download {
namespace {

// In the first case the old b=2 and the blank piece drop out, a and c keep their order, and b=9
// and d=4 go at the end. With two Cookie headers only the first is read, so z=0 is lost. An empty
// list leaves the header byte for byte as it was.
TEST(AddCookies, NewPairsReplaceOldOnesOfTheSameName) {
  struct Case {
    std::string name;
    http::Headers before;
    std::vector<std::string> cookies;
    http::Headers after;
  } cases[] = {
      {"merges in order",
       {{"Referer", "r"}, {"Cookie", "a=1; b=2;  ; c=3"}},
       {"b=9", "d=4"},
       {{"Referer", "r"}, {"Cookie", "a=1; c=3; b=9; d=4"}}},
      {"a name without value", {{"Cookie", "flag; x=1"}}, {"flag"}, {{"Cookie", "x=1; flag"}}},
      {"names are trimmed", {{"Cookie", " a =1;b=2"}}, {"a= 7"}, {{"Cookie", "b=2; a= 7"}}},
      {"no header yet", {{"Accept", "*/*"}}, {"id=5"}, {{"Accept", "*/*"}, {"Cookie", "id=5"}}},
      {"every old value is replaced",
       {{"Cookie", "a=1"}, {"X", "y"}, {"cookie", "z=0"}},
       {"b=2"},
       {{"Cookie", "a=1; b=2"}, {"X", "y"}}},
      {"an unreadable old header counts as none",
       {{"Cookie", "a=\xC3\xA9"}},
       {"b=2"},
       {{"Cookie", "b=2"}}},
      {"nothing new", {{"Cookie", "a=1;;b=2"}}, {}, {{"Cookie", "a=1;;b=2"}}},
      {"an invalid result changes nothing",
       {{"Cookie", "a=1"}},
       {"b=2\r\nX-Injected: 1"},
       {{"Cookie", "a=1"}}},
      {"a control character changes nothing", {{"Cookie", "a=1"}}, {"b=\x7f"}, {{"Cookie", "a=1"}}},
      {"bytes beyond ASCII are sent as they are",
       {{"Cookie", "a=1"}},
       {"b=\xC3\xA9"},
       {{"Cookie", "a=1; b=\xC3\xA9"}}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    add_cookies(c.before, c.cookies);
    EXPECT_EQ(c.before, c.after);
  }
}

// Attributes after the first semicolon are cut and outer spaces trimmed, while those around the
// equals sign stay. A piece without an equals sign is skipped, but an empty value is kept.
TEST(SetCookies, KeepsOnlyTheNameValuePairs) {
  const http::Headers answer = {
      {"Set-Cookie", "id=5; Path=/; HttpOnly"},
      {"Content-Type", "text/html"},
      {"set-cookie", "HttpOnly"},
      {"Set-Cookie", "  token = abc ;Secure"},
      {"Set-Cookie", "bad=\xC3\xA9"},
      {"Set-Cookie", "empty="},
  };
  EXPECT_EQ(set_cookies(answer), (std::vector<std::string>{"id=5", "token = abc", "empty="}));
  EXPECT_TRUE(set_cookies({{"Cookie", "a=1"}}).empty());
}

TEST(Cookies, AnswerCookiesFollowIntoTheNextRequest) {
  http::Headers request = {{"Cookie", "session=old; theme=dark"}};
  const http::Headers answer = {{"Set-Cookie", "session=new; Path=/"},
                                {"Set-Cookie", "NID=1; Domain=.google.com"}};
  add_cookies(request, set_cookies(answer));
  EXPECT_EQ(request.get("Cookie"), "theme=dark; session=new; NID=1");
}

}  // namespace
}  // namespace jvr_engine::download
