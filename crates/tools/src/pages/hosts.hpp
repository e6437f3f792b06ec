/*
 * Holds the host names that the page tests compare with a lower-cased host, so each must be
 * written in lower case here. Some serve for exact comparison, some as a domain whose subdomains
 * count too.
 */
#pragma once
// The sites' host names in their plain form, without "www.".

#include <string_view>

namespace jvr_tools::pages::hosts {

// The names down to kSoundcloud are the ones video_rule tells apart. It compares them whole, so a
// subdomain with its own address forms, such as the music or player hosts, needs its own entry.
inline constexpr std::string_view kYoutube = "youtube.com";
inline constexpr std::string_view kYoutubeMusic = "music.youtube.com";
inline constexpr std::string_view kYoutubeNoCookie = "youtube-nocookie.com";
inline constexpr std::string_view kYoutubeShort = "youtu.be";
inline constexpr std::string_view kFacebook = "facebook.com";
inline constexpr std::string_view kFacebookWatch = "fb.watch";
inline constexpr std::string_view kX = "x.com";
inline constexpr std::string_view kTwitter = "twitter.com";
inline constexpr std::string_view kVimeo = "vimeo.com";
inline constexpr std::string_view kVimeoPlayer = "player.vimeo.com";
inline constexpr std::string_view kDailymotion = "dailymotion.com";
inline constexpr std::string_view kDailymotionShort = "dai.ly";
// video_address also looks for this host, to turn a player address into one on kDailymotion.
inline constexpr std::string_view kDailymotionPlayer = "geo.dailymotion.com";
inline constexpr std::string_view kTwitch = "twitch.tv";
inline constexpr std::string_view kTwitchClips = "clips.twitch.tv";
inline constexpr std::string_view kTiktok = "tiktok.com";
inline constexpr std::string_view kReddit = "reddit.com";
inline constexpr std::string_view kRedditOld = "old.reddit.com";
inline constexpr std::string_view kRedditVideo = "v.redd.it";
inline constexpr std::string_view kRumble = "rumble.com";
inline constexpr std::string_view kBilibili = "bilibili.com";
inline constexpr std::string_view kInstagram = "instagram.com";
inline constexpr std::string_view kSoundcloud = "soundcloud.com";

// From here on come the hosts of gallery_rule. kDeviantart is matched both whole and as a parent
// domain, while kTumblr is matched only through its subdomains.
inline constexpr std::string_view kFlickr = "flickr.com";
inline constexpr std::string_view kDeviantart = "deviantart.com";
inline constexpr std::string_view kArtstation = "artstation.com";
inline constexpr std::string_view kCommons = "commons.wikimedia.org";
inline constexpr std::string_view kImgur = "imgur.com";
inline constexpr std::string_view kPixiv = "pixiv.net";
inline constexpr std::string_view kGelbooru = "gelbooru.com";
inline constexpr std::string_view kDanbooru = "danbooru.donmai.us";
inline constexpr std::string_view kSafebooru = "safebooru.org";
inline constexpr std::string_view kPinterest = "pinterest.com";
inline constexpr std::string_view kBluesky = "bsky.app";
inline constexpr std::string_view kTumblr = "tumblr.com";

}  // namespace jvr_tools::pages::hosts
