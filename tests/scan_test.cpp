// Forward maximum matching: longest word first, first entry of a list wins,
// no backtracking, never past the end of the text.

#include "convert/scan.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "dictionary/outputs.h"
#include "dictionary/reader.h"
#include "tests/dictionary_fixture.h"

namespace tolvi {
namespace {

using fixtures::DictionarySpec;
using fixtures::FixtureDictionary;
using fixtures::LoadFixtureTable;
using fixtures::Show;

struct Piece {
  std::size_t start;
  std::size_t length;
  std::u16string first_syllable;  // empty for a single character
  bool operator==(const Piece&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Piece& piece) {
  return out << "{" << piece.start << "," << piece.length << "," << Show(piece.first_syllable)
             << "}";
}

std::vector<Piece> Scan(const CharTable& table, std::u16string text) {
  const std::size_t length = AppendGuardUnits(text);
  std::vector<Piece> pieces;
  ScanWords(table, text.data(), length, [&](const Segment& segment) {
    EXPECT_EQ(segment.Record, &table[text[segment.Start]]);
    pieces.push_back(
        {segment.Start, segment.Length,
         segment.Syllables ? std::u16string(table.View(segment.Syllables[0])) : std::u16string()});
  });
  return pieces;
}

// A piece as the word record it matched: its syllables in the table, or
// nullptr for a single character. Two entries may have the same syllables,
// so this, not their text, tells which entry matched.
struct Match {
  std::size_t start;
  std::size_t length;
  const TextRef* syllables;
  bool operator==(const Match&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Match& match) {
  return out << "{" << match.start << "," << match.length << ","
             << static_cast<const void*>(match.syllables) << "}";
}

std::vector<Match> ScanMatches(const CharTable& table, std::u16string text) {
  const std::size_t length = AppendGuardUnits(text);
  std::vector<Match> matches;
  ScanWords(table, text.data(), length, [&](const Segment& segment) {
    matches.push_back({segment.Start, segment.Length, segment.Syllables});
  });
  return matches;
}

// The pieces of the composed scan, as the word records they matched; each
// piece's output record checked against the table's composed outputs.
template <PieceWalk kWalk = PieceWalk::kByLength>
std::vector<Match> ComposedMatches(const CharTable& table, std::u16string text) {
  const std::size_t length = AppendGuardUnits(text);
  const PreparedOutputs& outputs = table.Outputs;
  std::vector<Match> matches;
  std::size_t j = 0;
  ScanComposedPieces<kWalk>(
      table, text.data(), length,
      [&](const ComposedPiece& piece) {
        if (piece.Length == 1) {
          EXPECT_EQ(piece.Output, &outputs.units[text[j]]) << j;
          matches.push_back({j, 1, nullptr});
        } else {
          EXPECT_EQ(piece.Output, &outputs.words[piece.Length - 2][piece.Entry]) << j;
          const TextRef* syllables =
              piece.Length == 2   ? table.Store<2>().Words[piece.Entry].Syllables.data()
              : piece.Length == 3 ? table.Store<3>().Words[piece.Entry].Syllables.data()
                                  : table.Store<4>().Words[piece.Entry].Syllables.data();
          matches.push_back({j, piece.Length, syllables});
        }
        j += piece.Length;
      },
      [](std::size_t) {});
  return matches;
}

// A deliberately plain version of the scan: compares the text with each
// entry's stored characters unit by unit, walking every list in order.
template <int N>
const WordRecord<N>* NaiveFind(const CharTable& table, const std::u16string& text, std::size_t j) {
  const WordList& list = CharTable::List<N>(table[text[j]]);
  const WordStore<N>& store = table.Store<N>();
  for (std::int32_t i = 0; i < list.Count; ++i) {
    const std::uint64_t chars = store.WordChars[list.First + static_cast<std::uint32_t>(i)];
    bool same = true;
    for (int u = 0; u < (N == 2 ? 2 : 4); ++u) {
      const char16_t want = static_cast<char16_t>(chars >> (16 * u));
      const char16_t have = u < N ? text[j + static_cast<std::size_t>(u)] : u'\0';
      same = same && want == have;
    }
    if (same) return &store.Words[list.First + static_cast<std::uint32_t>(i)];
  }
  return nullptr;
}

std::vector<Match> NaiveScan(const CharTable& table, const std::u16string& text) {
  std::vector<Match> matches;
  std::size_t j = 0;
  while (j < text.size()) {
    const std::size_t left = text.size() - j;
    if (const auto* quad = left >= 4 ? NaiveFind<4>(table, text, j) : nullptr) {
      matches.push_back({j, 4, quad->Syllables.data()});
    } else if (const auto* tri = left >= 3 ? NaiveFind<3>(table, text, j) : nullptr) {
      matches.push_back({j, 3, tri->Syllables.data()});
    } else if (const auto* bi = left >= 2 ? NaiveFind<2>(table, text, j) : nullptr) {
      matches.push_back({j, 2, bi->Syllables.data()});
    } else {
      matches.push_back({j, 1, nullptr});
    }
    j += matches.back().length;
  }
  return matches;
}

const DictionarySpec& Words() {
  static const DictionarySpec tables{
      .bi_lines = {u"AB,ab1,b1#AB,ab2,b2#AC,ac,c", u"BC,bc,c", u"\xD840\xDC00,sur,rogate",
                   std::u16string(u"\0X,nul,x", 8)},
      .tri_lines = {u"ABC,abc,b,c", u"XYZW,never,y,z"},  // XYZW keeps a fourth unit
      .quad_lines = {u"BCDE,bcde,c,d,e", u"ABCD,abcd,b,c,d", u"CDEF,cdef,d,e,f"},
  };
  return tables;
}

TEST(ScanWords, FindsLongestWordsFirstAndNeverBacktracks) {
  const CharTable table = LoadFixtureTable(Words());
  struct Case {
    std::u16string text;
    std::vector<Piece> pieces;
  };
  const Case cases[] = {
      {u"", {}},
      {u"A", {{0, 1, u""}}},      // begins words, but a lone character stays one
      {u"AB", {{0, 2, u"ab1"}}},  // the first of two equal entries wins
      {u"ABC", {{0, 3, u"abc"}}},
      {u"ABCD", {{0, 4, u"abcd"}}},  // ends exactly at the end of the text
      {u"ABCDE", {{0, 4, u"abcd"}, {4, 1, u""}}},
      // A B is taken and B C D E never considered.
      {u"ABXDE", {{0, 2, u"ab1"}, {2, 1, u""}, {3, 1, u""}, {4, 1, u""}}},
      {u"ACCDEF", {{0, 2, u"ac"}, {2, 4, u"cdef"}}},
      {u"XYZ", {{0, 1, u""}, {1, 1, u""}, {2, 1, u""}}},
      {u"XYZW", {{0, 1, u""}, {1, 1, u""}, {2, 1, u""}, {3, 1, u""}}},
      {u"\xD840\xDC00\xD840", {{0, 2, u"sur"}, {2, 1, u""}}},
      {u"A\xD840"
       u"B",
       {{0, 1, u""}, {1, 1, u""}, {2, 1, u""}}},
      {std::u16string(u"\0XA", 3), {{0, 2, u"nul"}, {2, 1, u""}}},
      {std::u16string(u"A\0B", 3), {{0, 1, u""}, {1, 1, u""}, {2, 1, u""}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Scan(table, c.text), c.pieces) << Show(c.text);
  }
}

TEST(ScanWords, NeverMatchesPastTheEndEvenWhenAWordHoldsZeroUnits) {
  // Words whose stored characters end in U+0000 would equal the guard units.
  const CharTable table = LoadFixtureTable(
      {.bi_lines = {u"Q,q,z"}, .tri_lines = {u"QR,qr,r,z"}, .quad_lines = {u"QRS,qrs,r,s,z"}});
  EXPECT_EQ(Scan(table, u"Q"), (std::vector<Piece>{{0, 1, u""}}));
  EXPECT_EQ(Scan(table, u"QR"), (std::vector<Piece>{{0, 1, u""}, {1, 1, u""}}));
  EXPECT_EQ(Scan(table, u"QRS"), (std::vector<Piece>{{0, 1, u""}, {1, 1, u""}, {2, 1, u""}}));
  // Inside the text the zero units are real characters and do match.
  EXPECT_EQ(Scan(table, std::u16string(u"QRS\0", 4)), (std::vector<Piece>{{0, 4, u"qrs"}}));
}

TEST(ScanWords, WordsFiledUnderAnotherCharacterNeverMatch) {
  // All items of a line belong to its first character; "BC" here is filed
  // under A and so can never be found.
  const CharTable table = LoadFixtureTable({.bi_lines = {u"AB,a,b#BC,b,c"}});
  EXPECT_EQ(Scan(table, u"BC"), (std::vector<Piece>{{0, 1, u""}, {1, 1, u""}}));
}

// Generated texts over a small alphabet against the plain reference scan,
// compared by the entry matched. The lists of A..C are long and hold the
// same word more than once (only its first entry may match); every entry's
// syllables repeat every 26 entries, so only the entry itself tells a right
// match from a wrong one.
TEST(ScanWords, AgreesWithAPlainScanOnGeneratedText) {
  const std::u16string alphabet = u"ABCDEFGH";
  std::mt19937 random(12345);
  auto pick = [&] { return alphabet[random() % alphabet.size()]; };
  DictionarySpec tables;
  for (const char16_t first : alphabet) {
    for (int n = 2; n <= 4; ++n) {
      std::u16string line;
      const int items = first < u'D' ? 40 : 3;  // A..C: long lists, words repeated
      for (int i = 0; i < items; ++i) {
        std::u16string word(1, first);
        for (int k = 1; k < n; ++k) word += pick();
        if (!line.empty()) line += u'#';
        line += word;
        for (int k = 0; k < n; ++k)
          line += u"," + std::u16string(1, u'a' + static_cast<char16_t>(i % 26));
      }
      (n == 2 ? tables.bi_lines : n == 3 ? tables.tri_lines : tables.quad_lines).push_back(line);
    }
  }
  CharTable table = LoadFixtureTable(tables);
  ComposeOutputs(table, 0, 2);
  for (int round = 0; round < 300; ++round) {
    std::u16string text;
    // Mostly short texts; some run over several of the composed scan's
    // blocks, so that words cross from one block into the next.
    const std::size_t size = round % 10 == 0 ? random() % 1200 : random() % 40;
    for (std::size_t i = 0; i < size; ++i) text += pick();
    const std::vector<Match> expected = NaiveScan(table, text);
    ASSERT_EQ(ScanMatches(table, text), expected) << Show(text);
    ASSERT_EQ(ComposedMatches(table, text), expected) << Show(text);
    ASSERT_EQ(ComposedMatches<PieceWalk::kByStarts>(table, text), expected) << Show(text);
  }
}

// The starts of a block's pieces found 64 positions at a time are those of
// the walk from piece to piece, and so is where the walk leaves the block,
// for blocks of every length and pieces of every length in every order
// (runs of words of both parities, three- and four-unit words across the
// 64-position words and the block's end); the wide form of the word bits
// gives the plain form's.
TEST(BlockScan, PieceStartsAreTheWalksStarts) {
  using scan_internal::kBlock;
  std::mt19937 random(4242);
  ComposedPiece pieces[kBlock];
  for (int round = 0; round < 40; ++round) {
    for (std::size_t count = 1; count <= kBlock; ++count) {
      for (std::size_t k = 0; k < count; ++k) {
        const unsigned roll = random() % 16;
        // Mostly units and pairs, as in text; in some rounds pairs only.
        const std::uint32_t length = roll < 7                      ? 1
                                     : roll < 13 || round % 4 == 0 ? 2
                                     : roll < 15                   ? 3
                                                                   : 4;
        pieces[k] = ComposedPiece{nullptr, 0, length};
      }
      std::uint64_t expected[kBlock / 64] = {};
      std::size_t j = 0;
      while (j < count) {
        expected[j / 64] |= std::uint64_t{1} << (j % 64);
        j += pieces[j].Length;
      }
      scan_internal::WordBits bits;
      scan_internal::FindWordBits(pieces, count, bits);
#if defined(TOLVI_SCAN_WIDE)
      if (scan_internal::kWideScan) {
        scan_internal::WordBits wide;
        scan_internal::FindWordBitsWide(pieces, count, wide);
        for (std::size_t w = 0; w < (count + 63) / 64; ++w) {
          ASSERT_EQ(wide.words[w], bits.words[w]) << count << " " << w;
          ASSERT_EQ(wide.longer[w], bits.longer[w]) << count << " " << w;
        }
      }
#endif
      std::uint64_t starts[kBlock / 64] = {};
      ASSERT_EQ(scan_internal::PieceStarts(pieces, count, bits, starts), j) << count;
      for (std::size_t w = 0; w < (count + 63) / 64; ++w) {
        ASSERT_EQ(starts[w], expected[w]) << count << " " << w;
      }
    }
  }
}

// The search that reads a fixed number of slots without a branch on them
// either settles with Find's answer or says that it did not settle, for
// keys present and absent. The keys stored collide on purpose, in a run
// that wraps from the last slot to the first and in one in the middle, so
// that present keys lie past the slots read at once.
TEST(KeyIndex, NearSearchSettlesWithFindsAnswer) {
  using Index = KeyIndex<std::uint32_t>;
  Index index;
  index.Reset(16);  // 32 slots
  std::mt19937 random(99);
  auto next_key = [&] { return static_cast<std::uint32_t>(random()); };
  std::vector<std::uint32_t> keys;
  for (const std::uint64_t slot : {30u, 31u, 10u}) {
    for (int stored = 0; stored < 5;) {
      const std::uint32_t key = next_key();
      if ((Index::Hash(key) & 31) != slot || index.Find(key) != Index::kNone) continue;
      index.InsertIfAbsent(key, static_cast<std::uint32_t>(keys.size()) + 1);
      keys.push_back(key);
      ++stored;
    }
  }
  for (int i = 0; i < 500; ++i) keys.push_back(next_key());  // almost all absent
  std::size_t settled_count = 0;
  std::size_t present_unsettled = 0;
  for (const std::uint32_t key : keys) {
    bool settled = true;
    const std::uint32_t found = index.FindNear(key, Index::Hash(key), settled);
    if (settled) {
      ++settled_count;
      EXPECT_EQ(found, index.Find(key)) << key;
    } else {
      present_unsettled += index.Find(key) != Index::kNone;
      EXPECT_EQ(found, Index::kNone) << key;
    }
  }
  EXPECT_GT(settled_count, 0u);
  EXPECT_GT(present_unsettled, 0u);
}

// The first two passes eight entries at a time give the entries and pieces
// the plain passes give, for blocks of every length up to a full one (the
// last few positions of a short block take the plain way) and over an
// index full enough that some searches go past the slots that the passes
// read at once.
TEST(BlockScan, WidePassesAgreeWithPlainOnes) {
#if defined(TOLVI_SCAN_WIDE)
  if (!scan_internal::kWideScan) GTEST_SKIP() << "the processor lacks AVX-512";
  std::u16string alphabet;
  for (char16_t c = u'\u4E00'; c < u'\u4E00' + 48; ++c) alphabet += c;
  std::mt19937 random(777);
  DictionarySpec tables;
  for (const char16_t first : alphabet) {
    std::u16string pairs;
    std::u16string triples;
    for (const char16_t second : alphabet) {
      if (random() % 4 == 0) continue;
      if (!pairs.empty()) pairs += u'#';
      pairs += std::u16string{first, second} + u",x,y";
      if (random() % 8 == 0) {
        if (!triples.empty()) triples += u'#';
        triples += std::u16string{first, second, alphabet[random() % alphabet.size()]} + u",x,y,z";
      }
    }
    tables.bi_lines.push_back(pairs);
    if (!triples.empty()) tables.tri_lines.push_back(triples);
  }
  CharTable table = LoadFixtureTable(tables);
  ComposeOutputs(table, 0, 2);
  using scan_internal::kBlock;
  struct Passes {
    ComposedPiece pieces[kBlock];
    scan_internal::Listed listed;
    scan_internal::Longer longer;
    std::size_t count_listed;
    std::size_t count_longer;
  };
  auto same_pieces = [](const Passes& a, const Passes& b, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
      if (a.pieces[k].Output != b.pieces[k].Output || a.pieces[k].Entry != b.pieces[k].Entry ||
          a.pieces[k].Length != b.pieces[k].Length) {
        return false;
      }
    }
    return true;
  };
  for (int round = 0; round < 3; ++round) {
    for (std::size_t count = 0; count <= kBlock; ++count) {
      // Dictionary pairs among pairs of any units, so that the filter and
      // the index say yes and no in every pattern.
      std::u16string text;
      for (std::size_t i = 0; i < count + 1; ++i) {
        text += random() % 4 ? alphabet[random() % alphabet.size()]
                             : static_cast<char16_t>(random() % 0x10000);
      }
      Passes plain;
      Passes wide;
      plain.count_listed =
          scan_internal::FilterBlock(table, text.data(), count, plain.pieces, plain.listed);
      wide.count_listed =
          scan_internal::FilterBlockWide(table, text.data(), count, wide.pieces, wide.listed);
      ASSERT_EQ(wide.count_listed, plain.count_listed) << count;
      ASSERT_TRUE(same_pieces(wide, plain, count)) << count;
      for (std::size_t i = 0; i < plain.count_listed; ++i) {
        ASSERT_EQ(wide.listed.positions[i], plain.listed.positions[i]) << count << " " << i;
        ASSERT_EQ(wide.listed.pairs[i], plain.listed.pairs[i]) << count << " " << i;
        ASSERT_EQ(wide.listed.hashes[i], plain.listed.hashes[i]) << count << " " << i;
      }
      plain.count_longer = scan_internal::PairPass(table, plain.listed, plain.count_listed,
                                                   plain.pieces, plain.longer);
      wide.count_longer = scan_internal::PairPassWide(table, plain.listed, plain.count_listed,
                                                      wide.pieces, wide.longer);
      ASSERT_EQ(wide.count_longer, plain.count_longer) << count;
      ASSERT_TRUE(same_pieces(wide, plain, count)) << count;
      for (std::size_t i = 0; i < plain.count_longer; ++i) {
        ASSERT_EQ(wide.longer.positions[i], plain.longer.positions[i]) << count << " " << i;
        ASSERT_EQ(wide.longer.infos[i], plain.longer.infos[i]) << count << " " << i;
      }
    }
  }
#else
  GTEST_SKIP() << "no AVX-512 passes in this build";
#endif
}

}  // namespace
}  // namespace tolvi
