/*
 * Checks the sentences that refusals render through text(), by walking a table that pairs each
 * refusal with its full expected wording, so rewording a message means changing its row here too.
 */
#include "jvr_engine/failure/refusal.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jvr_engine::failure {
namespace {

TEST(Refusal, EachVariantRendersItsSentence) {
  struct Case {
    Refusal refusal;
    std::string sentence;
  };
  // Values carried by a refusal must show up in its text: "yt-dlp" with Other{"Video unavailable"}
  // gives "yt-dlp: Video unavailable", while TooManyActive carries none and gets fixed words after
  // the name.
  const std::vector<Case> cases = {
      {Refusal::Drive{"Quota exceeded: too many users viewed or downloaded this file."},
       "Google Drive won't give this file now: Quota exceeded: too many users viewed or "
       "downloaded this file."},
      {Refusal::SignIn{},
       "this Google Drive file needs you to sign in: sign in to Google in your browser, then "
       "download it from there"},
      {Refusal::NoAccess{},
       "your Google account has no access to this file, or its owner turned off downloading"},
      {Refusal::Folder{}, "this is a Google Drive folder, not a file"},
      {Refusal::NeedsBrowser{"gofile"},
       "this gofile link is a web page, not the file: open it in your browser and download from "
       "there"},
      {Refusal::Service{"AllDebrid", unlock::ServiceFault::TooManyActive{}},
       "AllDebrid: too many downloads at once"},
      {Refusal::Service{"yt-dlp", unlock::ServiceFault::Other{"Video unavailable"}},
       "yt-dlp: Video unavailable"},
  };
  for (const auto& c : cases) {
    // All rows share one test, so the trace tells which row a failure belongs to.
    SCOPED_TRACE(c.sentence);
    // A mismatch does not end the loop; the remaining rows are still checked.
    EXPECT_EQ(c.refusal.text(), c.sentence);
  }
}

}  // namespace
}  // namespace jvr_engine::failure
