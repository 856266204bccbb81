/*
 * Checks a streaming UTF-8 decoder and the UTF-16 to UTF-8 encoder against worked byte sequences.
 * One table of cases drives two tests: each case is cut into pieces, fed to a fresh decoder by a
 * shared helper, and decoded once in strict mode and once in replace mode. The table is run alone
 * and then again between valid three-byte characters. The remaining tests cover the replacement
 * counters, a decode and encode round trip, and surrogate halves that have no partner.
 */
#include "tools/toolbox/utf8.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/dictionary_fixture.h"

namespace tolvi::toolbox {
namespace {

using tolvi::fixtures::Show;

// One input with its expected result in both modes, which differ only when the input is
// ill-formed.
struct DecodeCase {
  const char* name;
  // A std::string rather than a C string, so that the NUL byte case can carry its length of 3.
  std::string bytes;
  std::u16string strict;         // units appended before stopping (or all)
  // Counted in bytes, not units, and names the first byte of the bad sequence. In "fault after a
  // line" three bytes and a line feed precede the fault, giving 4 although only two units were
  // written.
  long long error_offset;        // -1: strict mode succeeds
  std::u16string replaced;       // replace mode result
};

// Ill-formed subparts follow the usual rule: the longest prefix of a valid
// sequence, or a single byte, becomes one U+FFFD.
const DecodeCase kDecodeCases[] = {
    {"empty", "", u"", -1, u""},
    {"ascii", "abc\r\n", u"abc\r\n", -1, u"abc\r\n"},
    {"two byte", "\xC3\xA9", u"\u00E9", -1, u"\u00E9"},
    {"three byte", "\xE4\xB8\xAD", u"\u4E2D", -1, u"\u4E2D"},
    {"four byte", "\xF0\x9F\x98\x80", u"\U0001F600", -1, u"\U0001F600"},
    {"highest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF", -1, u"\U0010FFFF"},
    {"last before surrogates", "\xED\x9F\xBF", u"\uD7FF", -1, u"\uD7FF"},
    {"nul byte", std::string("a\0b", 3), std::u16string(u"a\0b", 3), -1,
     std::u16string(u"a\0b", 3)},
    {"stray continuation", "a\x80z", u"a", 1, u"a\uFFFDz"},
    {"byte FF", "ab\xFF", u"ab", 2, u"ab\uFFFD"},
    {"overlong lead C0", "\xC0\xAF", u"", 0, u"\uFFFD\uFFFD"},
    {"overlong three byte", "\xE0\x80\xAF", u"", 0, u"\uFFFD\uFFFD\uFFFD"},
    {"overlong four byte", "\xF0\x8F\xBF\xBF", u"", 0, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"encoded surrogate", "x\xED\xA0\x80y", u"x", 1, u"x\uFFFD\uFFFD\uFFFDy"},
    {"above U+10FFFF", "\xF4\x90\x80\x80", u"", 0, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"lead F5", "\xF5\x80", u"", 0, u"\uFFFD\uFFFD"},
    {"cut short by ascii", "\xE4\xB8" "a", u"", 0, u"\uFFFDa"},
    {"cut short by another lead", "\xE4\xB8\xE4\xB8\xAD", u"", 0, u"\uFFFD\u4E2D"},
    {"cut short by the end", "ok\xF0\x9F\x98", u"ok", 2, u"ok\uFFFD"},
    {"fault after a line", "\xE4\xB8\xAD\n\xC3", u"\u4E2D\n", 4, u"\u4E2D\n\uFFFD"},
};

// Feeds the bytes to one decoder in pieces, so a sequence cut by a piece border must be carried
// over to the next call. The piece size must be at least 1, or the loop would not advance.
std::u16string DecodeInPieces(const std::string& bytes, bool replace, std::size_t piece,
                              std::optional<Utf8Error>& error) {
  Utf8Decoder decoder(replace);
  std::u16string out;
  error.reset();
  std::size_t at = 0;
  // The body runs once even for empty input, so the decoder still gets a final call.
  do {
    const std::size_t size = std::min(piece, bytes.size() - at);
    // Only the final piece may turn an unfinished sequence into a fault. In "cut short by the end"
    // with one-byte pieces, F0, 9F and 98 are held until then, and the fault is reported at 2.
    const bool last = at + size == bytes.size();
    error = decoder.Decode(std::string_view(bytes).substr(at, size), last, out);
    at += size;
    // A strict fault ends the decoding, and the units appended before it stay in the result.
    if (error) break;
  } while (at < bytes.size());
  return out;
}

TEST(Utf8DecoderTest, DecodesAndReportsEveryCaseInAnySplit) {
  for (const DecodeCase& test : kDecodeCases) {
    // Every piece size from one byte to the whole input gives the same.
    for (std::size_t piece = 1; piece <= std::max<std::size_t>(test.bytes.size(), 1); ++piece) {
      SCOPED_TRACE(std::string(test.name) + ", pieces of " + std::to_string(piece));
      std::optional<Utf8Error> error;
      EXPECT_EQ(Show(DecodeInPieces(test.bytes, false, piece, error)), Show(test.strict));
      if (test.error_offset < 0) {
        EXPECT_FALSE(error.has_value()) << error->reason;
      } else {
        // Asserted, not expected, because the next lines dereference the error.
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->offset, static_cast<std::uint64_t>(test.error_offset));
        EXPECT_FALSE(error->reason.empty());
      }
      EXPECT_EQ(Show(DecodeInPieces(test.bytes, true, piece, error)), Show(test.replaced));
      EXPECT_FALSE(error.has_value());
    }
  }
}

// The same cases among runs of three-byte characters, where the decoder
// takes two characters at a time, split anywhere.
TEST(Utf8DecoderTest, DecodesEveryCaseAmongThreeByteCharacters) {
  // Five characters, 15 bytes: pieces of 5 and 7 bytes cut inside some of them.
  const std::string before = "\xE4\xB8\xAD\xE6\x96\x87\xEF\xBC\x8C\xE4\xB8\xAD\xE3\x80\x82";
  const std::u16string before_units = u"\u4E2D\u6587\uFF0C\u4E2D\u3002";
  // Starts with a lead byte, so a case that ends in an unfinished sequence stays ill-formed here
  // and yields the same single U+FFFD.
  const std::string after = "\xE5\x9B\xBD\xE4\xB8\xAD\xEA\xB0\x80\xE5\x9B\xBD";
  const std::u16string after_units = u"\u56FD\u4E2D\uAC00\u56FD";
  for (const DecodeCase& test : kDecodeCases) {
    const std::string bytes = before + test.bytes + after;
    for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{7}, bytes.size()}) {
      SCOPED_TRACE(std::string(test.name) + ", pieces of " + std::to_string(piece));
      std::optional<Utf8Error> error;
      const std::u16string strict = DecodeInPieces(bytes, false, piece, error);
      if (test.error_offset < 0) {
        EXPECT_FALSE(error.has_value()) << error->reason;
        EXPECT_EQ(Show(strict), Show(before_units + test.strict + after_units));
      } else {
        ASSERT_TRUE(error.has_value());
        // The offset counts from the start of the input, not of the piece: a stray continuation at
        // 1 is reported at 15 + 1 = 16.
        EXPECT_EQ(error->offset, before.size() + static_cast<std::uint64_t>(test.error_offset));
        EXPECT_EQ(Show(strict), Show(before_units + test.strict));
      }
      EXPECT_EQ(Show(DecodeInPieces(bytes, true, piece, error)),
                Show(before_units + test.replaced + after_units));
    }
  }
}

TEST(Utf8DecoderTest, CountsReplacementsAndRemembersTheFirst) {
  Utf8Decoder decoder(true);
  std::u16string out;
  // FF is replaced at once, while the trailing C3 is held because more input may follow.
  EXPECT_FALSE(decoder.Decode("ab\xFF" "c\xC3", false, out));
  // The first 80 completes C3 to U+00C0; the second has no lead and becomes the second
  // replacement.
  EXPECT_FALSE(decoder.Decode("\x80\x80", true, out));
  EXPECT_EQ(Show(out), Show(u"ab\uFFFDc\u00C0\uFFFD"));
  EXPECT_EQ(decoder.replacements(), 2u);
  EXPECT_EQ(decoder.first_replacement_offset(), 2u);
}

TEST(Utf8EncodeTest, RoundTripsWellFormedText) {
  const std::string text = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\r\n";
  Utf8Decoder decoder(false);
  std::u16string units;
  ASSERT_FALSE(decoder.Decode(text, true, units));
  std::string bytes;
  EXPECT_EQ(EncodeUtf8(units, bytes), 0u);
  EXPECT_EQ(bytes, text);
}

TEST(Utf8EncodeTest, WritesUnpairedSurrogatesAsReplacementCharacter) {
  struct Case {
    std::u16string text;
    std::string bytes;
    // Surrogate halves without a partner, each written as one U+FFFD. In D83D D83D DE00 the first
    // half is alone and the other two join, so the count is 1.
    std::size_t unpaired;
  };
  const Case cases[] = {
      {u"\xD83D", "\xEF\xBF\xBD", 1},
      {u"\xDE00" "a", "\xEF\xBF\xBD" "a", 1},
      {u"\xD83D  \xDE00", "\xEF\xBF\xBD  \xEF\xBF\xBD", 2},
      {u"\xD83D\xD83D\xDE00", "\xEF\xBF\xBD\xF0\x9F\x98\x80", 1},
  };
  for (const Case& test : cases) {
    std::string bytes;
    EXPECT_EQ(EncodeUtf8(test.text, bytes), test.unpaired) << Show(test.text);
    EXPECT_EQ(bytes, test.bytes) << Show(test.text);
  }
}

}  // namespace
}  // namespace tolvi::toolbox
