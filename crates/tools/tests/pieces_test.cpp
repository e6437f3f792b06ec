// The media playlist reader, its small parsers, the AES-128 decryption of a piece and the
// record a piece download shares.

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "jvr_tools/piece_download.hpp"
#include "jvr_tools/pieces.hpp"
#include "jvr_tools/streams.hpp"
#include "pieces/decrypt.hpp"

namespace jvr_tools::pieces {
namespace {

using jvr_engine::url::Url;
using Range = std::pair<std::uint64_t, std::uint64_t>;

Url parsed(std::string_view text) {
  return *Url::parse(text);
}

// Writes the number big-endian into the last eight bytes and leaves the first eight zero, which is
// how HLS turns a media sequence number into an IV. For n = 258, byte 14 becomes 1 and byte 15
// becomes 2.
Iv iv_number(std::uint64_t n) {
  Iv iv{};
  for (int i = 0; i < 8; ++i)
    iv[15 - i] = static_cast<std::uint8_t>(n >> (8 * i));
  return iv;
}

// Runs the playlist reader for lists that must be accepted. A refusal is recorded with the
// playlist text and gives an empty list, so a caller has to assert the size before it indexes.
std::vector<Piece> media_list(std::string_view text,
                              std::string_view base = "https://cdn.test/a/b.m3u8",
                              std::optional<std::string> seg = {},
                              std::optional<std::string> key = {}) {
  auto out = hls(text, parsed(base), seg, key);
  // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value and so
  // cannot stand in a function that returns one.
  EXPECT_TRUE(std::holds_alternative<std::vector<Piece>>(out)) << text;
  if (auto* list = std::get_if<std::vector<Piece>>(&out)) return *list;
  return {};
}

// The piece number starts at 7 and only segments take one: s7.ts, s8.ts and s9.ts use 7, 8 and 9
// as their IV, while s10.ts carries its own IV of 1. The map comes out as a piece of its own at
// index 0, so every segment sits one place later than its order in the text.
TEST(MediaPlaylist, KeysTakeTheirIvFromTheMediaSequenceUnlessGiven) {
  // The text also mixes in a CRLF ending, spaces around a segment line and lower-case attribute
  // names, and none of these may reach an address or hide a key.
  const auto list = media_list(
      "#EXTM3U\n#EXT-X-MEDIA-SEQUENCE:7\n#EXT-X-KEY:METHOD=AES-128,URI=\"k1\"\n"
      "#EXT-X-MAP:URI=\"init.mp4\"\n#EXTINF:1,\ns7.ts\ns8.ts\r\n  s9.ts  \n"
      "#EXT-X-KEY:method=AES-128,uri=\"/k2?x=1\",IV=0x1\ns10.ts\n"
      "#EXT-X-KEY:METHOD=NONE\ns11.ts\n#EXT-X-ENDLIST\n",
      "https://cdn.test/a/b.m3u8", "seg=1", "kq=2");
  // One map and five segments. The checks below index up to 5, so a wrong size has to end the test
  // here.
  ASSERT_EQ(list.size(), 6u);
  // The extra segment query goes on the map as well as on the segments, while the key address gets
  // only its own, "kq=2".
  EXPECT_EQ(list[0].address.str(), "https://cdn.test/a/init.mp4?seg=1");
  EXPECT_EQ(list[0].key->iv, iv_number(7));  // the map does not advance the number
  EXPECT_EQ(list[1].key->iv, iv_number(7));
  EXPECT_EQ(list[2].key->iv, iv_number(8));
  EXPECT_EQ(list[3].address.str(), "https://cdn.test/a/s9.ts?seg=1");
  EXPECT_EQ(list[3].key->iv, iv_number(9));
  EXPECT_EQ(list[1].key->address.str(), "https://cdn.test/a/k1?kq=2");
  // A key address with a leading slash resolves from the root of the host, and the extra query
  // joins the one already there with "&".
  EXPECT_EQ(list[4].key->address.str(), "https://cdn.test/k2?x=1&kq=2");
  EXPECT_EQ(list[4].key->iv, iv_number(1));
  // METHOD=NONE ends the encryption, so the earlier key must not stay in force for s11.ts.
  EXPECT_FALSE(list[5].key.has_value());
}

// The playlist writes a range as length@offset, while a piece holds offset first and length
// second: "1000@500" becomes (500, 1000). The next range names no offset and starts where the last
// one ended, at 500 + 1000 = 1500. A range that cannot be read leaves the piece without one and
// does not refuse the list.
TEST(MediaPlaylist, ByteRangesFollowOnFromTheLastOne) {
  const auto list = media_list(
      "#EXT-X-MAP:URI=\"all.mp4\",BYTERANGE=\"500@0\"\n#EXT-X-BYTERANGE:1000@500\nall.mp4\n"
      "#EXT-X-BYTERANGE:1000\nall.mp4\n#EXT-X-BYTERANGE:junk\nall.mp4\n#EXT-X-ENDLIST\n");
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].range, Range(0, 500));
  EXPECT_EQ(list[1].range, Range(500, 1000));
  EXPECT_EQ(list[2].range, Range(1500, 1000));
  EXPECT_FALSE(list[3].range.has_value());
}

// Each list breaks a single rule, and the reader must answer with the matching reason and no
// pieces at all.
TEST(MediaPlaylist, RefusesWhatItCannotFetch) {
  const Unlisted live{Unlisted::Live{}};
  const Unlisted empty{Unlisted::Empty{}};
  const Unlisted bad_iv{Unlisted::BadIv{}};
  struct Case {
    std::string_view text;
    Unlisted why;
  };
  // Only the first list lacks the end mark, which is what makes it live; the others carry it so
  // that their own fault decides the answer. A list of variants has no segments of its own and
  // counts as empty, a key without a METHOD is reported as "?", and an IV needs the 0x prefix, at
  // least one digit and no more digits than sixteen bytes hold.
  const Case cases[] = {
      {"#EXTINF:1,\na.ts\nb.ts\nc.ts\n", live},
      {"#EXT-X-STREAM-INF:BANDWIDTH=1\nlow.m3u8\n#EXT-X-ENDLIST\n", empty},
      {"#EXTM3U\n#EXT-X-ENDLIST\n", empty},
      {"#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"k\"\na.ts\n#EXT-X-ENDLIST\n",
       Unlisted{Unlisted::Protected{"SAMPLE-AES"}}},
      {"#EXT-X-KEY:URI=\"k\"\na.ts\n#EXT-X-ENDLIST\n", Unlisted{Unlisted::Protected{"?"}}},
      {"#EXT-X-KEY:METHOD=AES-128\na.ts\n#EXT-X-ENDLIST\n", empty},
      {"#EXT-X-KEY:METHOD=AES-128,URI=\"k\",IV=0x\na.ts\n#EXT-X-ENDLIST\n", bad_iv},
      {"#EXT-X-KEY:METHOD=AES-128,URI=\"k\",IV=1234\na.ts\n#EXT-X-ENDLIST\n", bad_iv},
      {"#EXT-X-KEY:METHOD=AES-128,URI=\"k\",IV=0x000000000000000000000000000000001\na.ts\n"
       "#EXT-X-ENDLIST\n",
       bad_iv},
      // Only the web: no segment, map or key of another scheme is ever fetched, and the
      // refusal names the address.
      {"file:///etc/passwd\n#EXT-X-ENDLIST\n", Unlisted{Unlisted::Refused{"file:///etc/passwd"}}},
      {"#EXT-X-MAP:URI=\"file:///etc/passwd\"\na.ts\n#EXT-X-ENDLIST\n",
       Unlisted{Unlisted::Refused{"file:///etc/passwd"}}},
      {"#EXT-X-KEY:METHOD=AES-128,URI=\"data:text/plain,0123456789abcdef\"\na.ts\n"
       "#EXT-X-ENDLIST\n",
       Unlisted{Unlisted::Refused{"data:text/plain,0123456789abcdef"}}},
      {"ftp://cdn.test/a.ts\n#EXT-X-ENDLIST\n", Unlisted{Unlisted::Refused{"ftp://cdn.test/a.ts"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto out = hls(c.text, parsed("https://cdn.test/p.m3u8"), {}, {});
    // Has to be fatal, since std::get on the other alternative would throw.
    ASSERT_TRUE(std::holds_alternative<Unlisted>(out));
    EXPECT_EQ(std::get<Unlisted>(out), c.why);
  }
}

// One job takes at most `kMostPieces`: a longer list is refused as soon as it passes the bound,
// whatever its lines name, and the bytes a list plans are bounded too.
TEST(MediaPlaylist, AListPastTheBoundsIsRefused) {
  // Builds a finished playlist whose segments all name the same address, so the bound is shown to
  // count lines and not distinct addresses.
  const auto listed = [](std::size_t segments, std::string_view head) {
    std::string text = "#EXTM3U\n" + std::string(head);
    for (std::size_t i = 0; i < segments; ++i)
      text += "#EXTINF:2,\nsame.ts\n";
    return text + "#EXT-X-ENDLIST\n";
  };
  const auto base = parsed("https://cdn.test/p.m3u8");
  const auto most = hls(listed(kMostPieces, ""), base, {}, {});
  ASSERT_TRUE(std::holds_alternative<std::vector<Piece>>(most));
  EXPECT_EQ(std::get<std::vector<Piece>>(most).size(), kMostPieces);
  // These segments carry no ranges, so the planned size is unknown and only the count is held
  // against a bound. Exactly kMostPieces is still allowed.
  EXPECT_EQ(beyond_bounds(kMostPieces, planned_bytes(std::get<std::vector<Piece>>(most))),
            std::nullopt);
  // Both turns pass the bound by exactly one piece. Without a head there is one segment too many;
  // with the map there are kMostPieces segments and the map is the extra piece, which shows that
  // maps count too.
  for (const std::string_view head : {"", "#EXT-X-MAP:URI=\"init.mp4\"\n"}) {
    SCOPED_TRACE(head);
    EXPECT_EQ(hls(listed(kMostPieces + (head.empty() ? 1 : 0), head), base, {}, {}),
              (std::variant<std::vector<Piece>, Unlisted>(Unlisted{Unlisted::TooMany{}})));
  }
  EXPECT_EQ(beyond_bounds(kMostPieces + 1, std::nullopt),
            "the stream is listed in more than 100000 pieces, the most one download takes");
  // One such piece fits within kMostBytes, but two of half the bound plus one byte each do not, so
  // the refusal can only come from their sum.
  const Piece ranged{parsed("https://cdn.test/a.mp4"), std::pair{0ull, kMostBytes / 2 + 1}, {}};
  const std::vector<Piece> two{ranged, ranged};
  EXPECT_EQ(beyond_bounds(2, planned_bytes(two)),
            "the stream would be larger than 1024 GB, the most one download takes");
  EXPECT_EQ(planned_bytes({ranged, Piece{parsed("https://cdn.test/b.ts"), {}, {}}}), std::nullopt)
      << "a piece without its range leaves the size to the stream's own";
}

// The helpers under the playlist reader, tested directly for the odd spellings that a whole
// playlist would make hard to tell apart.
TEST(MediaPlaylist, SmallParsers) {
  // Names come back in upper case, spaces around names and values are dropped, and a comma inside
  // quotes belongs to the value instead of starting the next attribute.
  const auto attrs = attributes(" method=AES-128, uri=\"a,b\",IV = 0x1 ,Uri2=x");
  EXPECT_EQ(attrs.at("METHOD"), "AES-128");
  EXPECT_EQ(attrs.at("URI"), "a,b");
  EXPECT_EQ(attrs.at("IV"), "0x1");
  EXPECT_EQ(attrs.at("URI2"), "x");
  // When a name is repeated, the later value wins.
  EXPECT_EQ(attributes("A=1,A=\"2\"").at("A"), "2");

  // The second argument is the start to use when the text names none. " 10 @ 20 " therefore
  // ignores the 5 and gives (20, 10), while "+10" starts at 5 and gives (5, 10).
  EXPECT_EQ(byte_range(" 10 @ 20 ", 5), Range(20, 10));
  EXPECT_EQ(byte_range("+10", 5), Range(5, 10));
  // The long number does not fit in 64 bits and must be refused, not wrapped round to a small
  // length.
  for (std::string_view bad : {"", "-1", "1@", "99999999999999999999", "1x", "@4"})
    EXPECT_FALSE(byte_range(bad, 0).has_value()) << bad;

  // A short IV is aligned to the right: the single digit of "0x1" lands in the last byte and the
  // rest stay zero.
  Iv one{};
  one[15] = 1;
  EXPECT_EQ(iv_of("0x1"), one);
  EXPECT_EQ(iv_of("0XfFfFfFfFfFfFfFfFfFfFfFfFfFfFfFfF"), Iv{[] {
              Iv all{};
              all.fill(0xff);
              return all;
            }()});
  EXPECT_FALSE(iv_of("0xg1").has_value());

  // The query is joined with "&" when the address has one and with "?" when it has none. A bare
  // "?" at the end is not doubled, and an empty query leaves the address as it was.
  EXPECT_EQ(with_query(parsed("https://h/a?x=1"), "y=2").str(), "https://h/a?x=1&y=2");
  EXPECT_EQ(with_query(parsed("https://h/a"), "y=2").str(), "https://h/a?y=2");
  EXPECT_EQ(with_query(parsed("https://h/a?"), "y=2").str(), "https://h/a?y=2");
  EXPECT_EQ(with_query(parsed("https://h/a"), std::string()).str(), "https://h/a");
}

// Makes AES-128-CBC test data. With pad false the plain text must be a multiple of 16 bytes long,
// since OpenSSL then adds nothing and cannot finish a partial block; the cases use this to write
// their own padding bytes.
std::string encrypt(const KeyBytes& key, const Iv& iv, std::string plain, bool pad) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key.data(), iv.data());
  EVP_CIPHER_CTX_set_padding(ctx, pad ? 1 : 0);
  // CBC padding adds at most one block of 16 bytes, so 32 spare bytes are enough room for both
  // calls that write here.
  std::string out(plain.size() + 32, '\0');
  int n = 0;
  int tail = 0;
  EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                    reinterpret_cast<const unsigned char*>(plain.data()),
                    static_cast<int>(plain.size()));
  // The last block goes right behind the n bytes already written, and n + tail is then the true
  // length to cut the buffer to.
  EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n, &tail);
  EVP_CIPHER_CTX_free(ctx);
  out.resize(static_cast<std::size_t>(n + tail));
  return out;
}

// A view, not a copy: the string must outlive every use of the span. A temporary passed within a
// single call expression lives just long enough.
std::span<const std::uint8_t> cipher_bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Checks whole and streamed decryption against the same expected text, then input that cannot be a
// whole number of blocks.
TEST(PieceDecryption, StripsThePaddingTheLastByteNames) {
  KeyBytes key{};
  key.fill(0x42);
  const Iv iv = iv_number(3);
  const std::string plain(1000, 'x');
  struct Case {
    std::string plain;
    bool pad;
    std::optional<std::string> expect;
  };
  // 1000 bytes are padded to 1008 and come back as 1000. A last byte of 0x10 takes a full block of
  // 16 away. Last bytes of 0 and 0x11 (17) are outside 1 to 16, so they name no padding and the
  // text is kept whole instead of failing.
  const Case cases[] = {
      {plain, true, plain},
      {std::string(16, 'a') + std::string(16, '\x10'), false, std::string(16, 'a')},
      {std::string(31, 'a') + std::string(1, '\0'), false, std::string(31, 'a') + '\0'},
      {std::string(31, 'a') + std::string(1, '\x11'), false, std::string(31, 'a') + '\x11'},
  };
  for (const Case& c : cases) {
    const std::string cipher = encrypt(key, iv, c.plain, c.pad);
    EXPECT_EQ(decrypt(key, iv, cipher_bytes(cipher)), c.expect);
    // Fed in uneven chunks as a body arrives, the result is the same.
    Decryptor streamed(key, iv);
    std::string out;
    // Seven does not divide the block size of 16, so blocks straddle the chunks and the decryptor
    // has to carry partial blocks from one call to the next. The min keeps the last chunk inside
    // the data.
    for (std::size_t at = 0; at < cipher.size(); at += 7)
      ASSERT_TRUE(streamed.update(
          cipher_bytes(cipher).subspan(at, std::min<std::size_t>(7, cipher.size() - at)), out));
    ASSERT_TRUE(streamed.finish(out));
    EXPECT_EQ(out, c.expect);
  }
  // 1000 is not a multiple of 16, so this cannot be a complete CBC text; empty input is refused as
  // well.
  EXPECT_FALSE(decrypt(key, iv, cipher_bytes(std::string(1000, 'y'))).has_value());
  EXPECT_FALSE(decrypt(key, iv, {}).has_value());
}

TEST(PieceFailures, ClassesByStatusAndRetryAfter) {
  using jvr_engine::http::Headers;
  // The status picks the class: 410 is final for the piece, 503 may be tried again and carries the
  // wait the server asked for, and 500 is a plain failure. The second argument only opens the
  // sentence.
  EXPECT_EQ(dead_or_again(410, "the piece", {}),
            PieceError{PieceError::Dead{"the piece: the server answered 410"}});
  EXPECT_EQ(dead_or_again(503, "the file", std::chrono::seconds(7)),
            (PieceError{
                PieceError::Again{"the file: the server answered 503", std::chrono::seconds(7)}}));
  EXPECT_EQ(dead_or_again(500, "the key", {}),
            PieceError{PieceError::Failed{"the key: the server answered 500"}});
  // Only a count of seconds is understood, with spaces and a plus sign tolerated. A date or a
  // negative number is treated as if the header were absent.
  EXPECT_EQ(retry_after(Headers{{"Retry-After", " +7 "}}), std::chrono::seconds(7));
  EXPECT_EQ(retry_after(Headers{{"Retry-After", "Wed, 21 Oct 2015 07:28:00 GMT"}}), std::nullopt);
  EXPECT_EQ(retry_after(Headers{{"Retry-After", "-3"}}), std::nullopt);
  EXPECT_EQ(retry_after(Headers{}), std::nullopt);
}

TEST(PieceStore, NamesAndEstimates) {
  // The suffix goes behind the whole file name, extension included. Piece names are padded to six
  // digits, and longer numbers keep all of theirs.
  EXPECT_EQ(folder("/d/film.mp4"), std::filesystem::path("/d/film.mp4.jvr.pieces"));
  EXPECT_EQ(piece_file("/s", 0), std::filesystem::path("/s/000000"));
  EXPECT_EQ(piece_file("/s", 1234567), std::filesystem::path("/s/1234567"));

  // One record is carried through a download of ten pieces to see which estimate of the total wins
  // at each stage. Before a piece is finished there is nothing to average, so the size passed in
  // is returned, or nothing if there is none.
  Shared shared;
  EXPECT_EQ(shared.total(10, std::nullopt), std::nullopt);
  EXPECT_EQ(shared.total(10, 5000), 5000u);
  shared.finished = 1;
  shared.saved = 100;
  shared.received = 150;
  EXPECT_EQ(shared.total(10, 5000), 5000u);
  // With no size passed in, one finished piece of 100 bytes is enough to go by: 100 / 1 * 10 =
  // 1000. The line above shows that a given size still wins at this point.
  EXPECT_EQ(shared.total(10, std::nullopt), 1000u);
  shared.finished = 3;
  shared.saved = 300;
  // After three finished pieces their average replaces the given size: 300 / 3 * 10 = 1000, not
  // 5000.
  EXPECT_EQ(shared.total(10, 5000), 1000u);
  shared.received = 2000;
  EXPECT_EQ(shared.total(10, 5000), 2000u);  // never below what arrived
  shared.finished = 10;
  shared.saved = 2100;
  // With all ten finished, the estimate is exactly what was saved.
  EXPECT_EQ(shared.total(10, 5000), 2100u);
}

TEST(StreamHeaders, KeepsOnlyWhatHttpCarries) {
  // The entry with a space in its name and the one with a line break in its value are dropped,
  // since either would spoil the request's header lines. Names match without regard to case, so
  // the later "referer" replaces the first.
  const auto headers = streams::header_map({{"Referer", "https://page.test/"},
                                            {"Bad Name", "x"},
                                            {"X-Line", "a\r\nInjected: 1"},
                                            {"referer", "https://other.test/"},
                                            {"Cookie", "a=1"}});
  EXPECT_EQ(headers,
            (jvr_engine::http::Headers{{"Referer", "https://other.test/"}, {"Cookie", "a=1"}}));
}

TEST(StreamCurrent, CancelReachesTheRunningPieces) {
  streams::Current current;
  // Copies of a stop_source share one stop state, so a cancel made through the record can be seen
  // on this local one.
  std::stop_source stop;
  current.set_pieces(stop);
  EXPECT_TRUE(current.pieces_running());
  current.cancel();
  EXPECT_TRUE(stop.stop_requested());
  current.set_pieces(std::nullopt);
  EXPECT_FALSE(current.pieces_running());
  current.cancel();  // nothing runs: harmless
}

}  // namespace
}  // namespace jvr_tools::pieces
