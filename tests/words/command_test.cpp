// User word lists on the command line: tolvi-dict build --base ... --out
// and tolvipinyin --words, run in this process.

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/run_here.h"
#include "tests/dictionary_fixture.h"
#include "tools/cli/cli.h"
#include "tools/dict/dict_tool.h"
#include "tools/dict/notation.h"

namespace tolvi::words {
namespace {

using fixtures::FixtureDictionary;
using fixtures::TempFolder;

using cli::testing::Outcome;

// Runs the converter in this process through RunHere. Tests that pass no -d hand the dictionary
// folder over in dict_variable instead; the default, std::nullopt, leaves it unset.
Outcome Convert(const std::vector<std::string>& args, const std::string& input,
                const std::optional<std::string>& dict_variable = std::nullopt) {
  return cli::testing::RunHere(args, input, nullptr, dict_variable);
}

// Hands the tool string streams in place of the console, so that a test can compare both texts and
// the exit code. The path in shipped is the folder a build falls back on when its arguments hold
// no --base.
Outcome DictTool(const std::vector<std::string>& args, const std::filesystem::path& shipped = {}) {
  std::ostringstream out;
  std::ostringstream err;
  Outcome outcome;
  outcome.code = dict::RunDictTool(args, out, err, shipped);
  outcome.out = out.str();
  outcome.err = err.str();
  return outcome;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// GoogleTest makes a new object of this class for each test, so every test starts from an
// unchanged base folder and an empty scratch folder, and tests may reuse names such as a.txt.
class WordsCommand : public ::testing::Test {
 protected:
  // Returns the full path as text because it serves twice: as the --words argument and as the
  // start of the messages the tests expect, such as list + ":2:".
  std::string List(const std::string& name, const std::string& text) {
    const std::filesystem::path file = scratch_.path() / name;
    fixtures::WriteBytes(file, text);
    return file.string();
  }
  // Only forms the path and creates nothing, so a test can check afterwards whether the tool made
  // the folder.
  std::string Scratch(const std::string& name) const { return (scratch_.path() / name).string(); }
  std::string Base() const { return base_.path().string(); }

  // 中国 and 中国人 are base words; 长 reads cháng.
  FixtureDictionary base_{
      {.char_lines = {u"中zhōng", u"国guó", u"人rén", u"长cháng", u"大dà", u"名míng", u"字zì"},
       .bi_lines = {u"中国,zhōng,guó", u"长大,zhǎng,dà"},
       .tri_lines = {u"中国人,zhōng,guó,rén"},
       .quad_lines = {u"中国人民,zhōng,guó,rén,mín"}}};
  TempFolder scratch_;
};

// Builds a folder from base and lists, then compares a run with --words against a run on that
// folder, in four layouts and with one or three workers.
TEST_F(WordsCommand, WordsForOneRunGiveTheOutputOfTheBuiltFolder) {
  // A replaced word, a changed default, a new word of three characters, and
  // two lists that disagree on 中国 (the second wins).
  const std::string first = List("first.txt", "中国 zhòng guó\n长 zhang3\n名字人 ming2 zi4 ren2\n");
  // The comment line takes no part in the layering. 中国 ends as zhōng guò: the reading zhòng guó of
  // the first list is replaced whole, not syllable by syllable.
  const std::string second = List("second.txt", "# later\n中国 zhong1 guo4\n");
  const std::string text = "中国长名字人中国人\n长大\n";
  const Outcome built = DictTool(
      {"build", "--base", Base(), "--words", first, "--words", second, "--out", Scratch("built")});
  ASSERT_EQ(built.code, 0) << built.err;
  // Several workers with small batches each make an instance of their own
  // from the layered files.
  for (const char* layout : {"readings", "inline", "annotated", "ruby"}) {
    // One copy of the text is 13 code units, line feeds included, so three copies are well beyond
    // the batch size of 4.
    for (const char* jobs : {"1", "3"}) {
      const Outcome with_words = Convert({"-d", Base(), "--words", first, "--words", second, "-l",
                                          layout, "-j", jobs, "--batch-size", "4"},
                                         text + text + text);
      const Outcome from_folder =
          Convert({"-d", Scratch("built"), "-l", layout}, text + text + text);
      // Both exit codes are checked before the texts, since two runs that fail alike would also
      // give equal output.
      ASSERT_EQ(with_words.code, 0) << with_words.err;
      ASSERT_EQ(from_folder.code, 0) << from_folder.err;
      EXPECT_EQ(with_words.out, from_folder.out) << layout << " -j " << jobs;
    }
  }
  // The comparisons above would pass if both ways were wrong in the same manner, so the result is
  // also checked against a written-out text.
  const Outcome readings = Convert({"-d", Base(), "--words", first, "--words", second}, text);
  // 中国 has the second list's reading, 长 its new default and 名字人 is joined as one word. 中国人 keeps
  // guó because the longer base word is matched before 中国, and 长大 is a base word of its own.
  EXPECT_EQ(readings.out, "zhōngguò zhǎng míngzìrén zhōngguórén \nzhǎngdà \n");
  // The base folder is left as it was.
  EXPECT_EQ(Convert({"-d", Base()}, text).out,
            "zhōngguó cháng míng zì rén zhōngguórén \nzhǎngdà \n");
}

// The lists are written with tone marks and tone numbers, whatever notation the folder has; the
// readings must come out in the notation of the folder.
TEST_F(WordsCommand, OverANotationFolderTheListsAreWrittenInThatNotation) {
  // The same as building with the lists and then writing the notation.
  const std::string list = List("a.txt", "中国 zhòng guó\n长 zhang3\n名字人 ming2 zi4 ren2\n");
  const std::string text = "中国长名字人中国人\n";
  ASSERT_EQ(DictTool({"build", "--base", Base(), "--words", list, "--out", Scratch("built")}).code,
            0);
  for (const dict::Notation notation : {dict::Notation::kNumbers, dict::Notation::kZhuyin}) {
    const std::string name = dict::NotationName(notation);
    // The converted folder goes inside the base folder under the notation's name, where the run
    // with -n finds it when Base() is passed as the dictionary variable.
    dict::ConvertDictionaryFolder(base_.path(), base_.path() / name, notation);
    // This is the reference: the lists are layered first and the finished folder is converted
    // afterwards.
    dict::ConvertDictionaryFolder(Scratch("built"), Scratch("built-" + name), notation);
    const Outcome with_words = Convert({"-n", name, "--words", list}, text, Base());
    const Outcome from_folder = Convert({"-d", Scratch("built-" + name)}, text);
    ASSERT_EQ(with_words.code, 0) << with_words.err;
    EXPECT_EQ(with_words.out, from_folder.out) << name;
    // A build over the notation folder writes the lists in its notation too.
    const Outcome layered = DictTool({"build", "--base", (base_.path() / name).string(),
                                      "--words", list, "--out", Scratch("layered-" + name)});
    ASSERT_EQ(layered.code, 0) << layered.err;
    EXPECT_EQ(Convert({"-d", Scratch("layered-" + name)}, text).out, from_folder.out) << name;
  }
  // Relies on the numbers folder that the loop has written. 中国 was listed with tone marks and 长
  // with a number, yet both appear with numbers; 中国人 is untouched by the list and keeps
  // zhong1guo2ren2.
  EXPECT_EQ(Convert({"-n", "numbers", "--words", list}, text, Base()).out,
            "zhong4guo2 zhang3 ming2zi4ren2 zhong1guo2ren2 \n");
}

TEST_F(WordsCommand, TheBuildReportsCountsAndConflictsAndWritesACheckedFolder) {
  // One entry for each count: 中国 gets another reading (replaced), 人 has the reading of the base
  // (unchanged), and 大人 is not in the base (added).
  const std::string first = List("a.txt", "中国 zhòng guó\n人 rén\n大人 dà rén\n");
  // 大人 is listed a second time with a different last syllable. It still counts as one added entry,
  // and the disagreement is reported separately as a conflict.
  const std::string second = List("b.txt", "大人 dà ren\n");
  const Outcome built = DictTool(
      {"build", "--base", Base(), "--words", first, "--words", second, "--out", Scratch("out")});
  ASSERT_EQ(built.code, 0) << built.err;
  EXPECT_TRUE(Contains(built.out, "1 entry added, 1 replaced, 1 as the base has them"))
      << built.out;
  EXPECT_TRUE(Contains(built.out, "1 conflict between word list entries (the later one wins):\n  " +
                                      second + ":1: 大人 dà ren overrides 大人 dà rén from " +
                                      first + ":3\n"))
      << built.out;
  // The check returns the problems it finds, so an empty result means the written folder passes.
  EXPECT_TRUE(dict::CheckDictionaryFolder(Scratch("out")).empty());
}

TEST_F(WordsCommand, TheBaseDefaultsToTheShippedFolder) {
  const std::string list = List("a.txt", "中国 zhòng guó\n");
  // No --base is given; the folder passed as shipped takes its place.
  EXPECT_EQ(DictTool({"build", "--words", list, "--out", Scratch("out")}, base_.path()).code, 0);
  // The longest match takes 中国人 first, with the base reading, and only the 中国 left over shows the
  // list's zhòng. The input has no line feed, so the output ends with the space.
  EXPECT_EQ(Convert({"-d", Scratch("out")}, "中国人中国").out, "zhōngguórén zhòngguó ");

  // With neither --base nor an existing shipped folder the exit code is 2, as for the usage
  // errors, while faulty lists give 1.
  const Outcome none =
      DictTool({"build", "--words", list, "--out", Scratch("out2")}, scratch_.path() / "nowhere");
  EXPECT_EQ(none.code, 2);
  EXPECT_TRUE(Contains(none.err, "no --base given and no shipped dictionary in")) << none.err;
}

TEST_F(WordsCommand, FaultyListLinesAreAllReportedAndNothingIsWritten) {
  const std::string list =
      List("bad.txt", "中国 zhōng guó\n中国人民共和 zhōng guó rén mín gòng hé\n人 ren7\n");
  const Outcome built =
      DictTool({"build", "--base", Base(), "--words", list, "--out", Scratch("out")});
  EXPECT_EQ(built.code, 1);
  EXPECT_TRUE(Contains(built.err, list + ":2: the word '中国人民共和' has 6 characters"))
      << built.err;
  EXPECT_TRUE(Contains(built.err, list + ":3: syllable 1:")) << built.err;
  EXPECT_TRUE(Contains(built.err, "2 faulty lines in the word lists; nothing written"))
      << built.err;
  EXPECT_FALSE(std::filesystem::exists(Scratch("out")));

  const Outcome run = Convert({"-d", Base(), "--words", list}, "中国");
  EXPECT_EQ(run.code, cli::kExitDictionary);
  EXPECT_TRUE(Contains(run.err, "word list: " + list + ": line 2: the word '中国人民共和'"))
      << run.err;
  EXPECT_EQ(run.out, "");
}

TEST_F(WordsCommand, UsageErrorsOfTheLayeredBuild) {
  const std::string list = List("a.txt", "中国 zhòng guó\n");
  // Each message is only a part of the expected error text, so the wording around it may change.
  // In the third case --out is the last argument and has no value.
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"build", "--base", Base(), "--words", list}, "needs --out and at least one --words"},
      {{"build", "--base", Base(), "--out", Scratch("o")}, "needs --out and at least one --words"},
      {{"build", "--base", Base(), "--words", list, "--out"}, "--out needs a folder"},
      // An empty attached value never takes the next argument as the folder.
      {{"build", "--out=", "--words", list}, "--out needs a folder"},
      {{"build", "--out", Scratch("o"), "--chars", list}, "unknown option --chars"},
      {{"build", "--base", Base(), "--words", list, "--out", Base()}, "is the base folder"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = DictTool(c.args);
    EXPECT_EQ(outcome.code, 2) << c.message;
    EXPECT_TRUE(Contains(outcome.err, c.message)) << outcome.err;
  }
  // A word list that does not exist is a failure of the run, with exit code 1, and not a usage
  // error with code 2.
  const Outcome missing =
      DictTool({"build", "--base", Base(), "--words", Scratch("none.txt"), "--out", Scratch("o")});
  EXPECT_EQ(missing.code, 1);
  EXPECT_TRUE(Contains(missing.err, Scratch("none.txt") + ": cannot open the word list: No such file"))
      << missing.err;
  // A folder is no word list, rather than an empty one.
  for (const Outcome& folder :
       {DictTool({"build", "--base", Base(), "--words", Base(), "--out", Scratch("o")}),
        Convert({"-d", Base(), "--words", Base()}, "中国\n")}) {
    EXPECT_NE(folder.code, 0);
    EXPECT_TRUE(Contains(folder.err, Base() + ": the word list is a folder, not a file"))
        << folder.err;
    // A reading of 中国 would begin with "zh", so its absence shows that nothing was converted
    // before the error.
    EXPECT_EQ(folder.out.find("zh"), std::string::npos) << folder.out;
  }
}

}  // namespace
}  // namespace tolvi::words
