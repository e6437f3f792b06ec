/*
 * Takes the stream and slice table that the packer built into this test and follows them back:
 * unpack() restores the joined text, slice() cuts it into catalogs, and the I18n store looks texts
 * up in them. The results are compared with the source files, then damaged streams and bad slices
 * are fed in to see that they are refused.
 */
#include "kiln_i18n/pack.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "kiln_i18n/plural.hpp"

// Made at build time by kiln-i18n-pack from tests/data/de.tsv and ru.tsv.
namespace kiln_i18n_test {
// These repeat the two functions the packer writes into its output, so names and namespace must
// match what it was run with, or the test does not link.
std::span<const std::uint8_t> catalog_stream();
std::span<const kiln_i18n::pack::Slice> catalog_slices();
}  // namespace kiln_i18n_test

namespace kiln_i18n::pack {
namespace {

// Binary mode keeps line ends as they are, since the text is compared byte for byte.
std::string read(const std::string& name) {
  std::ifstream in(std::string(KILN_I18N_TEST_DATA) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Pack, PackedCatalogsReadBackToTheSourceFiles) {
  const auto text = unpack(kiln_i18n_test::catalog_stream());
  ASSERT_TRUE(text.has_value()) << text.error();
  const auto catalogs = slice(*text, kiln_i18n_test::catalog_slices());
  ASSERT_EQ(catalogs.size(), 2u);
  for (const auto& c : catalogs) {
    SCOPED_TRACE(c.code);
    const std::string source = read(c.code + ".tsv");
    EXPECT_EQ(c.text, source);
    // The parser needs the number of plural forms a row must have, which comes from the language's
    // rules: three for Russian.
    const std::size_t forms = Plural::for_code(c.code)->categories().size();
    const Parsed from_pack = catalog::parse(c.text, forms);
    EXPECT_TRUE(from_pack.problems.empty());
    EXPECT_EQ(from_pack.map, catalog::parse(source, forms).map);
  }
  I18n store(catalogs, {});
  const Lang de = store.from_code("de").value();
  EXPECT_EQ(store.t(de, "Downloading {file}\u2026"), "{file} wird heruntergeladen\u2026");
  EXPECT_EQ(store.t(de, "Line one\nline two"), "Zeile eins\nZeile zwei");
  EXPECT_EQ(store.tc(de, "menu", "&Open"), "\u00D6&ffnen");
  EXPECT_EQ(store.plural_form(store.from_code("ru").value(), "{n} file|{n} files", 5),
            "{n} \u0444\u0430\u0439\u043B\u043E\u0432");
}

TEST(Pack, DamagedStreamsAreRefusedWithTheReason) {
  const auto good = kiln_i18n_test::catalog_stream();
  std::vector<std::uint8_t> damaged(good.begin(), good.end());
  // XOR with a nonzero value is certain to change the byte, whatever the stream holds there.
  damaged[damaged.size() / 2] ^= 0x5A;
  damaged[damaged.size() / 2 + 1] ^= 0xA5;
  const auto bad = unpack(damaged);
  ASSERT_FALSE(bad.has_value());
  EXPECT_FALSE(bad.error().empty());

  const std::vector<std::uint8_t> cut(good.begin(), good.begin() + good.size() / 2);
  EXPECT_EQ(unpack(cut).error(), "the stream ends early");

  std::vector<std::uint8_t> extra(good.begin(), good.end());
  extra.push_back(0);
  EXPECT_EQ(unpack(extra).error(), "bytes after the end of the stream");
}

TEST(Pack, SlicesOutsideTheTextOrInsideACharacterAreLeftOut) {
  // The text is six bytes long. "cc" starts at 3, inside the é; "dd" ends before it starts; "ee"
  // runs past the end. "ff" ends exactly at 6, which is allowed because the end is exclusive.
  const std::string text = "ab\u00E9cd";  // é takes bytes 2 and 3
  const Slice slices[] = {
      {"aa", 0, 2}, {"bb", 2, 4}, {"cc", 3, 6}, {"dd", 4, 2}, {"ee", 4, 99}, {"ff", 4, 6},
  };
  std::vector<std::string> codes;
  for (const auto& c : slice(text, slices))
    codes.push_back(c.code);
  EXPECT_EQ(codes, (std::vector<std::string>{"aa", "bb", "ff"}));
}

}  // namespace
}  // namespace kiln_i18n::pack
