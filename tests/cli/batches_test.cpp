// Converting in batches of lines must give exactly the bytes of converting
// the whole text at once, for every layout, line-break convention and cut.

#include "tools/cli/batches.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <tolvi/pinyin.h>

#include "tests/cli/cli_fixture.h"
#include "tests/dictionary_fixture.h"
#include "tools/cli/pipeline.h"
#include "tools/toolbox/utf8.h"

namespace tolvi::cli {
namespace {

using testing::ConvertWhole;
using testing::Decode;
using testing::MemorySink;
using testing::MemorySource;
using tolvi::fixtures::FixtureDictionary;

struct Pair {
  std::uint8_t Flag0;
  std::uint8_t flag1;
};
const Pair kPairs[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}};

// Each pair once for a pool whose instances load tables of their own and
// once for a pool over one table shared by all.
template <std::size_t N = std::size(kPairs)>
std::vector<std::pair<Pair, bool>> PairsWithAndWithoutSharing(const Pair (&pairs)[N] = kPairs) {
  std::vector<std::pair<Pair, bool>> all;
  for (const bool shared : {false, true}) {
    for (const Pair pair : pairs) all.emplace_back(pair, shared);
  }
  return all;
}
std::optional<SelectorPair> SharingOf(Pair pair, bool shared) {
  if (!shared) return std::nullopt;
  return SelectorPair{pair.Flag0, pair.flag1};
}

std::string ConvertWholePair(Pinyin& pinyin, const std::string& utf8, Pair pair) {
  return ConvertWhole(pinyin, utf8, pair.Flag0, pair.flag1);
}

// Multi-line texts in UTF-8. They hold words across which a wrong cut would
// show, empty lines, a trailing line break or none, indents that arm the
// capital passes right after a line break, sentence marks before a break,
// lone CRs and LFs, and a character beyond U+FFFF.
const char* const kTexts[] = {
    "我爱中国。\n  你好中国人民!\n中文",
    "我爱中国。\n  你好中国人民!\n中文\n",
    "\n\n中国\n\n",
    "\n",
    "",
    "中国人民",
    "我爱中国。\r\n    你好中国人民!\r\n中文\r\n",
    "\r\n\r\n中国\r\n  人民",
    "  中国。\n    你好\n中国!\n\u3000\u3000人民. 我爱安\n  ",
    "中\r国\n好\r\n人\r",
    "中国\r\n  你好\n人民\r\n我\n",
    "a\r\nb\nc",
    "我爱中国我爱中国我爱中国我爱中国人民\n中国人民中国人民中国人民中国人民\n\n"
    "abcdefghijklmnopqrstuvwxyz0123456789\n",
    "\U0001F600中国\n\U0001F600",
};

std::string ConvertInBatches(Pinyin& pinyin, const std::string& input, Pair pair,
                             Encoding encoding, std::size_t batch_units, std::size_t chunk,
                             std::size_t* batches = nullptr) {
  MemorySource source(input);
  ReaderOptions options;
  options.encoding = encoding;
  options.batch_units = batch_units;
  options.chunk_bytes = chunk;
  BatchReader reader(source, options);
  const ConvertSettings settings{pair.Flag0, pair.flag1, encoding};
  std::string out;
  Batch batch;
  std::size_t count = 0;
  while (reader.Next(batch)) {
    out += ConvertBatch(pinyin, batch, settings, nullptr);
    ++count;
  }
  if (batches != nullptr) *batches = count;
  return out;
}

class BatchesTest : public ::testing::Test {
 protected:
  BatchesTest() : dictionary_(testing::SmallDictionary()), pinyin_(dictionary_.path()) {
    pinyin_.CharNum(11);  // narrow enough to wrap the long lines
  }
  FixtureDictionary dictionary_;
  Pinyin pinyin_;
};

TEST_F(BatchesTest, Utf8BatchesJoinToTheWholeTextConversion) {
  for (const Pair pair : kPairs) {
    for (const char* text : kTexts) {
      const std::string whole = ConvertWholePair(pinyin_, text, pair);
      for (const std::size_t batch_units : {std::size_t{1}, std::size_t{5}, std::size_t{1} << 20}) {
        for (const std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
          SCOPED_TRACE(::testing::Message()
                       << "pair (" << int{pair.Flag0} << "," << int{pair.flag1} << "), text \""
                       << text << "\", batch " << batch_units << ", chunk " << chunk);
          EXPECT_EQ(ConvertInBatches(pinyin_, text, pair, Encoding::kUtf8, batch_units, chunk),
                    whole);
        }
      }
    }
  }
}

TEST_F(BatchesTest, RawBatchesJoinToTheWholeTextConversion) {
  for (const Pair pair : kPairs) {
    for (const char* text : kTexts) {
      const std::u16string units = Decode(text);
      std::u16string copy = units;
      const std::string whole =
          tolvi::fixtures::Utf16LeBytes(*pinyin_.ChangeText(copy, pair.Flag0, pair.flag1));
      const std::string input = tolvi::fixtures::Utf16LeBytes(units);
      for (const std::size_t chunk : {std::size_t{3}, std::size_t{4096}}) {
        SCOPED_TRACE(::testing::Message() << "pair (" << int{pair.Flag0} << "," << int{pair.flag1}
                                          << "), text \"" << text << "\", chunk " << chunk);
        EXPECT_EQ(ConvertInBatches(pinyin_, input, pair, Encoding::kUtf16Le, 1, chunk), whole);
      }
    }
  }
}

TEST_F(BatchesTest, CutsOnlyAfterTheLineBreaksOfTheInputsConvention) {
  struct Case {
    const char* text;
    std::size_t batches;  // with batches of one unit, read a byte at a time
  };
  const Case cases[] = {
      {"a\nb\nc", 3},
      {"a\nb\nc\n", 3},       // the final LF is no cut: no empty tail batch
      {"a\r\nb\nc\r\nd", 3},  // CR LF text: the lone LF is an ordinary character
      {"a\nb\r\nc", 3},       // LF text: the CR before LF is ordinary, the LF a break
      {"a\rb\rc", 1},         // a lone CR never ends a line
      {"", 1},
  };
  for (const Case& test : cases) {
    std::size_t batches = 0;
    ConvertInBatches(pinyin_, test.text, {1, 1}, Encoding::kUtf8, 1, 1, &batches);
    EXPECT_EQ(batches, test.batches) << test.text;
  }
}

TEST_F(BatchesTest, LfTextKeepsItsOrdinaryCarriageReturns) {
  // LF text: a CR before an LF is text, and comes out before the LF.
  const std::string out = ConvertInBatches(pinyin_, "a\r\nb\n", {0, 2}, Encoding::kUtf8, 1, 4096);
  EXPECT_EQ(out, "a\r\nb\n");
  // CR LF text: a lone LF is text and stays one.
  EXPECT_EQ(ConvertInBatches(pinyin_, "a\r\nb\nc", {0, 2}, Encoding::kUtf8, 1, 4096),
            "a\r\nb\nc");
}

TEST_F(BatchesTest, AnnotatedBatchesKeepTheEmptyLinesPair) {
  // The empty line between the two batches of "我" and "中" has a pair of
  // its own (an empty reading line and an empty character line): only the
  // empty pair at the very end of each batch's result goes.
  const std::string out = ConvertInBatches(pinyin_, "我\n\n中", {0, 0}, Encoding::kUtf8, 1, 4096);
  EXPECT_EQ(out, ConvertWholePair(pinyin_, "我\n\n中", {0, 0}));
  EXPECT_NE(out.find("\n\n\n"), std::string::npos) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 5) << out;
}

TEST_F(BatchesTest, UndecodableInputYieldsTheCompleteLinesBeforeItThenTheError) {
  MemorySource source("中国\n人民\n我\xFF爱\n中文\n");
  ReaderOptions options;
  options.batch_units = 1 << 20;
  options.name = "in.txt";
  BatchReader reader(source, options);
  Batch batch;
  ASSERT_TRUE(reader.Next(batch));
  EXPECT_EQ(tolvi::fixtures::Show(batch.text), tolvi::fixtures::Show(u"中国\r\n人民\r\n"));
  EXPECT_FALSE(batch.last);
  try {
    reader.Next(batch);
    FAIL() << "no InputError";
  } catch (const InputError& error) {
    EXPECT_EQ(std::string(error.what()),
              "in.txt: invalid UTF-8 at byte offset 17 (line 3): byte that never occurs in "
              "UTF-8 (byte 0xFF)");
  }
}

TEST_F(BatchesTest, OddByteOfRawInputFailsOrBecomesReplacement) {
  const std::string input = tolvi::fixtures::Utf16LeBytes(u"中\r\n国") + "x";
  {
    MemorySource source(input);
    ReaderOptions options;
    options.encoding = Encoding::kUtf16Le;
    options.batch_units = 1;
    BatchReader reader(source, options);
    Batch batch;
    ASSERT_TRUE(reader.Next(batch));
    EXPECT_EQ(tolvi::fixtures::Show(batch.text), tolvi::fixtures::Show(u"中\r\n"));
    EXPECT_THROW(reader.Next(batch), InputError);
  }
  {
    MemorySource source(input);
    ReaderOptions options;
    options.encoding = Encoding::kUtf16Le;
    options.replace = true;
    BatchReader reader(source, options);
    Batch batch;
    ASSERT_TRUE(reader.Next(batch));
    EXPECT_EQ(tolvi::fixtures::Show(batch.text), tolvi::fixtures::Show(u"中\r\n国\uFFFD"));
    EXPECT_EQ(reader.replacements(), 1u);
  }
}

// A reader over `input` that takes at most `most` bytes a read, with
// batches of one line wherever the reads allow.
struct SmallBatches {
  SmallBatches(std::string input, std::size_t most)
      : source(std::move(input), most), reader(source, Options()) {}
  static ReaderOptions Options() {
    ReaderOptions options;
    options.batch_units = 1;
    return options;
  }
  MemorySource source;
  BatchReader reader;
};

TEST(ConvertStreamTest, AnyNumberOfWorkersGivesTheSameOutputInOrder) {
  FixtureDictionary dictionary(testing::SmallDictionary());
  // Many short lines, so that batches of one line keep several workers busy.
  std::string input;
  for (int i = 0; i < 400; ++i) {
    input += (i % 3 == 0) ? "  你好中国人民!\n" : (i % 3 == 1) ? "我爱中国。\n" : "\n";
  }
  // Over one shared table the readings and inline layouts are written
  // straight as UTF-8 (utf8_layout.h).
  for (const auto& [pair, shared] : PairsWithAndWithoutSharing()) {
    PinyinPool pool(dictionary.path(), 20, std::nullopt, SharingOf(pair, shared));
    std::string expected;
    {
      Pinyin pinyin(dictionary.path());
      pinyin.CharNum(20);
      expected = ConvertWholePair(pinyin, input, pair);
    }
    for (const unsigned jobs : {1u, 2u, 4u, 8u}) {
      SmallBatches batches(input, 7);
      MemorySink sink;
      StreamSettings settings;
      settings.convert = {pair.Flag0, pair.flag1, Encoding::kUtf8};
      settings.jobs = jobs;
      const StreamStats stats = ConvertStream(batches.reader, sink, pool, settings, nullptr);
      EXPECT_EQ(sink.bytes(), expected) << "pair (" << int{pair.Flag0} << "," << int{pair.flag1}
                                        << "), " << jobs << " jobs, shared " << shared;
      EXPECT_GE(stats.batches, 2u);
    }
  }
}

TEST(ConvertStreamTest, WritesEverythingBeforeAnInputFaultThenThrows) {
  FixtureDictionary dictionary(testing::SmallDictionary());
  std::string input;
  for (int i = 0; i < 50; ++i) input += "我爱中国。\n";
  input += "bad \xC3\x28 line\n中国\n";
  for (const unsigned jobs : {1u, 4u}) {
    PinyinPool pool(dictionary.path(), 75);
    MemorySource source(input);
    ReaderOptions options;
    options.batch_units = 1;
    BatchReader reader(source, options);
    MemorySink sink;
    StreamSettings settings;
    settings.convert = {0, 1, Encoding::kUtf8};
    settings.jobs = jobs;
    EXPECT_THROW(ConvertStream(reader, sink, pool, settings, nullptr), InputError);
    std::string expected;
    for (int i = 0; i < 50; ++i) expected += "我wǒ爱ài中国zhōngguó。\n";
    EXPECT_EQ(sink.bytes(), expected) << jobs << " jobs";
  }
}

TEST(ConvertStreamTest, AFailingBatchLosesNoneOfTheBatchesBeforeIt) {
  // Batch 0 is slow, batch 2 fails at once: batches 0 and 1 must still be
  // written, whatever the number of workers, and batch 2's failure thrown.
  // A failing load of a worker's instance counts the same way.
  FixtureDictionary dictionary(testing::SmallDictionary());
  const std::string input = "slow\nfast\nfail\nfast\nfast\nslow\nfast\n";
  for (const unsigned jobs : {1u, 2u, 3u, 8u}) {
    PinyinPool pool(dictionary.path(), 75);
    SmallBatches batches(input, 5);  // one line per read, so one line per batch
    MemorySink sink;
    StreamSettings settings;
    settings.jobs = jobs;
    settings.convert_batch = [](Pinyin&, Batch& batch, const ConvertSettings&, std::size_t*) {
      const std::u16string_view text(batch.text);
      if (text.substr(0, 4) == u"slow") std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (text.substr(0, 4) == u"fail") throw IoError("batch failed");
      return std::string(text.substr(0, 4) == u"slow" ? "S" : "F");
    };
    try {
      ConvertStream(batches.reader, sink, pool, settings, nullptr);
      ADD_FAILURE() << jobs << " jobs: no failure";
    } catch (const IoError& error) {
      EXPECT_STREQ(error.what(), "batch failed");
    }
    EXPECT_EQ(sink.bytes(), "SF") << jobs << " jobs";
  }
}

TEST(ConvertStreamTest, AWorkerThatCannotLoadItsInstanceStopsTheRunInOrder) {
  // The pool's first instance loads; then the dictionary goes away, so
  // every further worker fails to load and reports it for the batch it took.
  tolvi::fixtures::TempFolder folder;
  tolvi::fixtures::WriteDictionary(folder.path(), testing::SmallDictionary());
  PinyinPool pool(folder.path(), 75);
  std::filesystem::remove(folder.path() / "Char.lib");
  std::string input;
  for (int i = 0; i < 40; ++i) input += "中国\n";
  SmallBatches batches(input, 7);
  MemorySink sink;
  StreamSettings settings;
  settings.jobs = 4;
  settings.convert_batch = [](Pinyin& pinyin, Batch& batch, const ConvertSettings& convert,
                              std::size_t* unpaired) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // lets the queue fill
    return ConvertBatch(pinyin, batch, convert, unpaired);
  };
  try {
    ConvertStream(batches.reader, sink, pool, settings, nullptr);
  } catch (const DictionaryError&) {
  }
  // Whatever was written is a run of whole batches from the start.
  std::string expected;
  while (expected.size() < sink.bytes().size()) expected += "zhōngguó \n";
  EXPECT_EQ(sink.bytes(), expected);
}

// Long lines without a line break, cut into pieces where no word match,
// surrogate pair or CR LF is split: the pieces must give the bytes of the
// whole text in the layouts whose lines may be cut, for any batch size and
// number of workers. The texts put sentence marks, indents, capitals already
// in the text and letters right before and after the places where the
// fixture's words allow a cut (我, punctuation, Latin letters).
TEST(ConvertStreamTest, LongLinesCutInsideGiveTheWholeTextsBytes) {
  FixtureDictionary dictionary(testing::SmallDictionary());
  std::string sentence_run;
  for (int i = 0; i < 30; ++i) {
    sentence_run += i % 3 == 0   ? "我爱中国。我爱安你好!  中国人民,abc. Hello 我\U0001F600爱 "
                    : i % 3 == 1 ? "中文 iPhone卖。USA很大。我 中国人民我 "
                                 : "\u3000\u3000我我爱.x.Y.我\r我";
  }
  const std::string texts[] = {
      sentence_run,
      "  " + sentence_run + "\n" + sentence_run + "\n",
      sentence_run + "\r\n  " + sentence_run,
      std::string(2000, 'a'),
      std::string(500, '\0') + "中国" + std::string(500, '\0'),
  };
  const Pair cut_pairs[] = {{0, 1}, {1, 1}, {0, 2}, {1, 2}};
  for (const auto& [pair, shared] : PairsWithAndWithoutSharing(cut_pairs)) {
    PinyinPool pool(dictionary.path(), 75, std::nullopt, SharingOf(pair, shared));
    const std::optional<LineCuts> cuts = pool.LineCutsFor(pair.Flag0, pair.flag1);
    ASSERT_TRUE(cuts.has_value());
    for (std::size_t t = 0; t < std::size(texts); ++t) {
      std::string expected;
      {
        Pinyin pinyin(dictionary.path());
        expected = ConvertWholePair(pinyin, texts[t], pair);
      }
      for (const std::size_t batch_units : {1u, 5u, 64u}) {
        for (const unsigned jobs : {1u, 4u}) {
          MemorySource source(texts[t], 13);
          ReaderOptions options;
          options.batch_units = batch_units;
          options.cuts = &*cuts;
          options.max_line_units = 200;
          BatchReader reader(source, options);
          MemorySink sink;
          StreamSettings settings;
          settings.convert = {pair.Flag0, pair.flag1, Encoding::kUtf8};
          settings.jobs = jobs;
          const StreamStats stats = ConvertStream(reader, sink, pool, settings, nullptr);
          EXPECT_EQ(sink.bytes(), expected)
              << "pair (" << int{pair.Flag0} << "," << int{pair.flag1} << "), text " << t
              << ", batch " << batch_units << ", " << jobs << " jobs, shared " << shared;
          EXPECT_GT(stats.batches, 4u);
        }
      }
    }
  }
}

TEST(ConvertStreamTest, ALineThatCannotBeCutStopsAtTheLimitNamingIt) {
  FixtureDictionary dictionary(testing::SmallDictionary());
  PinyinPool pool(dictionary.path(), 75);
  // Words only: no unit outside a word, so nowhere to cut.
  std::string words_only = "中国\n";
  for (int i = 0; i < 200; ++i) words_only += "中国人民你好";
  struct Case {
    std::string text;
    std::uint8_t flag1;
    bool cut;  // the layout's lines may be cut
  };
  const Case cases[] = {
      {words_only, 1, true},
      {"中国\n" + std::string(3000, 'a'), 0, false},  // the annotated layout never cuts
  };
  for (const Case& test : cases) {
    const std::optional<LineCuts> cuts = pool.LineCutsFor(0, test.flag1);
    MemorySource source(test.text, 64);
    ReaderOptions options;
    options.batch_units = 16;
    options.cuts = test.cut ? &*cuts : nullptr;
    options.max_line_units = 500;
    options.name = "long.txt";
    BatchReader reader(source, options);
    MemorySink sink;
    StreamSettings settings;
    settings.convert = {0, test.flag1, Encoding::kUtf8};
    try {
      ConvertStream(reader, sink, pool, settings, nullptr);
      ADD_FAILURE() << "no error for layout " << int{test.flag1};
    } catch (const InputError& error) {
      EXPECT_NE(std::string(error.what()).find("long.txt: line 2 is longer than 500 code units"),
                std::string::npos)
          << error.what();
    }
    // The line before it is written.
    EXPECT_FALSE(sink.bytes().empty());
  }
}

}  // namespace
}  // namespace tolvi::cli
