// The video and gallery page tests, YouTube's rules, and the repair of formats named by a page.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "jvr_tools/pages.hpp"
#include "jvr_tools/resolve/retype.hpp"
#include "jvr_tools/servers.hpp"

namespace jvr_tools {
namespace {

// An address that does not parse counts as no page. A false row therefore does not tell a failed
// parse from a page the test turned down.
bool page(bool (*test)(const jvr_engine::url::Url&), std::string_view text) {
  const auto address = jvr_engine::url::Url::parse(text);
  return address && test(*address);
}

TEST(PageTests, VideoPages) {
  struct Case {
    const char* address;
    bool video;
  };
  const Case cases[] = {
      {"https://www.youtube.com/watch?v=abc", true},
      {"https://m.youtube.com/watch?v=abc", true},
      {"https://www.m.youtube.com/watch?v=abc", false},
      {"https://youtube.com/watch?v=", false},
      {"https://youtube.com/watch/?v=abc", false},
      {"https://youtube.com/playlist?list=PL1", true},
      {"https://music.youtube.com/watch?v=abc", true},
      {"https://www.youtube-nocookie.com/embed/abc", true},
      {"https://youtube.com/shorts/abc", true},
      {"https://youtube.com/shorts", false},
      {"https://youtube.com/Shorts/abc", false},
      {"https://youtu.be/abc", true},
      {"https://youtu.be/abc/def", false},
      {"https://www.facebook.com/watch/?v=1", true},
      {"https://facebook.com/watch?v=1", true},
      {"https://facebook.com/page/videos/1", true},
      {"https://facebook.com/reel/1", true},
      {"https://fb.watch/xyz", true},
      {"https://x.com/user/status/1", true},
      {"https://twitter.com/user/status", false},
      {"https://vimeo.com/channels/staff/123456", true},
      {"https://vimeo.com/abc123", false},
      {"https://player.vimeo.com/video/1", true},
      {"https://www.dailymotion.com/video/x8", true},
      {"https://dai.ly/x8", true},
      {"https://geo.dailymotion.com/player/p.html?video=x8", true},
      {"https://geo.dailymotion.com/player/p.html", false},
      {"https://twitch.tv/videos/1", true},
      {"https://twitch.tv/user/clip/abc", true},
      {"https://twitch.tv/videos/1/2", false},
      {"https://clips.twitch.tv/abc", true},
      {"https://tiktok.com/@u/video/1", true},
      {"https://old.reddit.com/r/s/comments/id/title", true},
      {"https://reddit.com/r/s/comments", false},
      {"https://v.redd.it/abc", true},
      {"https://rumble.com/v1abc-title.html", true},
      {"https://rumble.com/vabc.html", false},
      {"https://bilibili.com/video/BV1", true},
      {"https://instagram.com/reels/abc", true},
      {"https://soundcloud.com/artist/track", true},
      {"https://soundcloud.com/artist", false},
      {"https://youtube.com//watch?v=a", false},
      {"ftp://youtube.com/v/abc", false},
      {"file:///v/abc", false},
      {"https://example.com/watch?v=abc", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(page(pages::is_video_page, c.address), c.video);
  }
}

TEST(PageTests, GalleryPages) {
  struct Case {
    const char* address;
    bool gallery;
  };
  // Addresses that end in an image name are single files and not galleries, whatever the case of
  // the ending, as board.PNG shows. Some sites need more than the host: gelbooru wants tags that
  // are not empty, imgur an /a/ album, tumblr a blog's own subdomain. Mobile hosts get no special
  // treatment here, so m.flickr.com is refused while the video test takes m.youtube.com.
  const Case cases[] = {
      {"https://www.flickr.com/photos/user", true},
      {"https://flickr.com/photos/user/1.jpg", false},
      {"https://deviantart.com/artist/gallery", true},
      {"https://artist.deviantart.com/art/x", true},
      {"https://artstation.com/artist", true},
      {"https://artstation.com/artwork/abc", true},
      {"https://commons.wikimedia.org/wiki/Category:Cats", true},
      {"https://commons.wikimedia.org/wiki/File:Cat.jpg", false},
      {"https://imgur.com/a/abc", true},
      {"https://imgur.com/abc", false},
      {"https://pixiv.net/users/1", true},
      {"https://pixiv.net/artworks/1", true},
      {"https://pixiv.net/en/artworks/1", true},
      {"https://gelbooru.com/index.php?page=post&tags=cat", true},
      {"https://gelbooru.com/index.php?tags=", false},
      {"https://danbooru.donmai.us/posts?tags=cat", true},
      {"https://safebooru.org/posts?tags=cat", true},
      {"https://pinterest.com/user/board", true},
      {"https://pinterest.com/user/board.PNG", false},
      {"https://bsky.app/profile/someone", true},
      {"https://blog.tumblr.com/post/1", true},
      {"https://tumblr.com/post/1", false},
      {"http://m.flickr.com/photos/user", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(page(pages::is_gallery_page, c.address), c.gallery);
  }
}

TEST(PageTests, PlayerAddressesAndYoutube) {
  struct Rewrite {
    const char* from;
    const char* to;
  };
  // The player address is rewritten only when its path is under /player/ and its video id is
  // plain. x8-abc is not, and the second video parameter is not tried in its place, so that
  // address comes back unchanged. Text that is no address comes back as it was too, so a caller
  // can pass whatever it has.
  const Rewrite rewrites[] = {
      {"https://GEO.dailymotion.com/player/xyz.html?video=x8abc",
       "https://www.dailymotion.com/video/x8abc"},
      {"https://geo.dailymotion.com/player/xyz.html?video=x8-abc&video=x9",
       "https://geo.dailymotion.com/player/xyz.html?video=x8-abc&video=x9"},
      {"https://geo.dailymotion.com/embed?video=x8", "https://geo.dailymotion.com/embed?video=x8"},
      {"not an address", "not an address"},
  };
  for (const Rewrite& c : rewrites) {
    SCOPED_TRACE(c.from);
    EXPECT_EQ(pages::video_address(c.from), c.to);
  }

  struct Host {
    const char* address;
    bool youtube;
  };
  // Case and the final dot of a full host name do not matter. The name has to match at a dot,
  // which keeps out notyoutube.com, and at the end of the host, which keeps out
  // youtube.com.evil.test. Without a scheme there is no host to judge.
  const Host hosts[] = {
      {"https://WWW.YOUTUBE.COM./watch?v=1", true},
      {"https://music.youtube.com/", true},
      {"https://youtu.be/x", true},
      {"https://www.youtube-nocookie.com/embed/x", true},
      {"https://notyoutube.com/", false},
      {"https://youtube.com.evil.test/", false},
      {"youtube.com", false},
  };
  for (const Host& c : hosts) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(youtube::is_youtube(c.address), c.youtube);
  }

  struct Refusal {
    const char* error;
    bool refused;
  };
  // Case is ignored, and a reason that signing in cannot change outweighs the 403: the private
  // video is no refusal although its text holds the same error number as the row above it.
  const Refusal refusals[] = {
      {"ERROR: Sign in to confirm you're NOT A BOT", true},
      {"ERROR: unable to download: HTTP Error 403: Forbidden", true},
      {"ERROR: HTTP ERROR 403 on a Private Video", false},
      {"ERROR: Join this channel to get access", false},
      {"ERROR: the link has expired", true},
      {"ERROR: Video unavailable", false},
  };
  for (const Refusal& c : refusals) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(youtube::refused_signed_in(c.error), c.refused);
  }

  EXPECT_TRUE(servers::format_unavailable("ERROR: [x] 1: Requested format is not available."));
  // Unlike the refusals above, this text is not matched freely. A small r, no "[x] 1:" in front
  // and no full stop at the end are enough to miss it.
  EXPECT_FALSE(servers::format_unavailable("ERROR: requested format is not available"));
}

TEST(Retype, FormatsNamedByAPageGetTheirOwnExtension) {
  struct Case {
    const char* name;
    const char* format;
    const char* after;  // empty: unchanged
  };
  // The ending in the address comes first, read from the path and not from the query. Then comes
  // the format id, where webm is an audio file if the video codec is "none". An id such as fmp4 is
  // tried again without its f, since the address there names just another page, play.php. An ext
  // that is already a media type stays even if the address disagrees, and one that is missing is
  // not added.
  const Case cases[] = {
      {"address names it", R"({"ext":"PHP","url":"https://cdn.test/a/clip.mp4?t=1"})",
       R"({"ext":"mp4","url":"https://cdn.test/a/clip.mp4?t=1"})"},
      {"acceptable", R"({"ext":"mp4","url":"https://cdn.test/a.webm"})", ""},
      {"audio before video", R"({"ext":"html","format_id":"webm","vcodec":"none"})",
       R"({"ext":"weba","format_id":"webm","vcodec":"none"})"},
      {"video first", R"({"ext":"html","format_id":"webm","vcodec":"vp9"})",
       R"({"ext":"webm","format_id":"webm","vcodec":"vp9"})"},
      {"without the f", R"({"ext":"aspx","format_id":"fmp4","url":"https://cdn.test/play.php"})",
       R"({"ext":"mp4","format_id":"fmp4","url":"https://cdn.test/play.php"})"},
      {"nothing found", R"({"ext":"cgi","format_id":"hls-720"})", ""},
      {"no ext", R"({"format_id":"mp4"})", ""},
      {"not an object", R"(["php"])", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto format = nlohmann::json::parse(c.format);
    // Changes the format in place and says whether it did. Both are checked, so a change that is
    // not reported fails as well as a report without a change.
    const bool changed = resolve::retype(format);
    EXPECT_EQ(changed, *c.after != '\0');
    // The expected text is parsed and dumped again, so spacing and the order of keys do not count.
    // A row with an empty after is compared with its own input.
    EXPECT_EQ(format.dump(), nlohmann::json::parse(*c.after ? c.after : c.format).dump());
  }
}

}  // namespace
}  // namespace jvr_tools
