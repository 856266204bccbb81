// The command's notation, ruby and prose options, run in this process over
// a fixture dictionary with a notation folder beside it.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cli/cli_fixture.h"
#include "tests/cli/run_here.h"
#include "tests/dictionary_fixture.h"
#include "tools/cli/cli.h"

namespace tolvi::cli {
namespace {

using testing::RunHere;

// An empty part is found in any text, so a row with an empty message does not check the error
// output at all.
bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Each test gets its own folder with tone-mark tables at the top and tone-number tables in
// "numbers". There is no "zhuyin" folder, which one of the cases needs.
class OutputOptionsTest : public ::testing::Test {
 protected:
  OutputOptionsTest() {
    tolvi::fixtures::WriteDictionary(shipped_.path(), testing::SmallDictionary());
    // The same words in tone numbers, where -n numbers looks for them.
    tolvi::fixtures::DictionarySpec numbers;
    // These tables know only 我爱中国, so cases with -n numbers have to keep to those characters; 你好
    // or 人 would have no reading.
    numbers.char_lines = {u"中zhong1", u"国guo2", u"我wo3", u"爱ai4"};
    numbers.bi_lines = {u"中国,zhong1,guo2"};
    std::filesystem::create_directory(shipped_.path() / "numbers");
    tolvi::fixtures::WriteDictionary(shipped_.path() / "numbers", numbers);
  }
  // Passed to RunHere as the value of TOLVIPINYIN_DICT and not as -d, because -n has no effect
  // once a folder is given with -d.
  std::string Shipped() const { return shipped_.path().string(); }

  tolvi::fixtures::TempFolder shipped_;
};

TEST_F(OutputOptionsTest, NotationPicksTheFolderBesideTheDictionaryUnlessDictIsGiven) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string out;
    std::string message;
  };
  // A known notation whose folder is missing is a dictionary error that names this path, while an
  // unknown notation such as "pinyin" is a usage error.
  const std::string zhuyin = (shipped_.path() / "zhuyin").string();
  const Case cases[] = {
      {{}, kExitOk, "wǒ ài zhōngguó \n", ""},
      {{"-n", "marks"}, kExitOk, "wǒ ài zhōngguó \n", ""},
      {{"-n", "numbers"}, kExitOk, "wo3 ai4 zhong1guo2 \n", ""},
      {{"--notation=numbers", "-l", "inline"}, kExitOk, "我wo3爱ai4中国zhong1guo2\n", ""},
      {{"-n", "numbers", "-d", Shipped()}, kExitOk, "wǒ ài zhōngguó \n",
       "warning: -n numbers is ignored with --dict"},
      {{"-n", "zhuyin"}, kExitDictionary, "", zhuyin},
      {{"-n", "pinyin"}, kExitUsage, "",
       "unknown notation 'pinyin' (use marks, numbers, none, zhuyin or initials)"},
  };
  for (const Case& test : cases) {
    // Each row that has arguments has at least two, so args[1] exists.
    SCOPED_TRACE(test.args.empty() ? "(no arguments)" : test.args[1]);
    const testing::Outcome outcome = RunHere(test.args, "我爱中国\n", nullptr, Shipped());
    EXPECT_EQ(outcome.code, test.code) << outcome.err;
    EXPECT_EQ(outcome.out, test.out);
    EXPECT_TRUE(Contains(outcome.err, test.message)) << outcome.err;
  }
}

TEST_F(OutputOptionsTest, RubyAndProseOutput) {
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string out;
  };
  // Ruby output escapes the input's own markup and puts <br> before each line break, which is kept
  // as it was, CR LF included. Prose turns Chinese punctuation into ASCII and starts sentences
  // with a capital, in tone numbers too.
  const Case cases[] = {
      {{"-l", "ruby"}, "我爱中国。\n你好<b>\n",
       "<ruby>我<rt>wǒ</rt></ruby><ruby>爱<rt>ài</rt></ruby><ruby>中国<rt>zhōngguó</rt></ruby>。"
       "<br>\n<ruby>你好<rt>nǐhǎo</rt></ruby>&lt;b&gt;<br>\n"},
      {{"-l", "ruby", "-f", "syllable", "-n", "numbers"}, "中国\r\n",
       "<ruby>中<rt>zhong1</rt></ruby><ruby>国<rt>guo2</rt></ruby><br>\r\n"},
      {{"--prose"}, "我爱中国。你好！\n（中国人）\n", "Wǒ ài zhōngguó. Nǐhǎo!\n(Zhōngguórén)\n"},
      {{"--prose", "-n", "numbers"}, "我爱中国。\n", "Wo3 ai4 zhong1guo2.\n"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.args.back());
    const testing::Outcome outcome = RunHere(test.args, test.input, nullptr, Shipped());
    EXPECT_EQ(outcome.code, kExitOk) << outcome.err;
    EXPECT_EQ(outcome.out, test.out);
  }
}

TEST_F(OutputOptionsTest, PageWrapsAllInputsInOneDocument) {
  const testing::Outcome outcome = RunHere({"-l", "ruby", "--page"}, "中国\n", nullptr, Shipped());
  EXPECT_EQ(outcome.code, kExitOk) << outcome.err;
  // rfind with position 0 can match only at the very start, so nothing may come before the
  // doctype.
  EXPECT_EQ(outcome.out.rfind("<!DOCTYPE html>\n", 0), 0u) << outcome.out;
  EXPECT_TRUE(Contains(outcome.out, "<title>tolvipinyin</title>")) << outcome.out;
  EXPECT_TRUE(Contains(outcome.out, "<p><ruby>中国<rt>zhōngguó</rt></ruby><br>\n</p>"))
      << outcome.out;
  // "</html>" and its newline are eight bytes, so this compares the very end of the output.
  EXPECT_EQ(outcome.out.substr(outcome.out.size() - 8), "</html>\n");
}

// The result of a run in one piece is the expected value for the split run. The text has sentence
// ends, an empty line and Latin words, where a careless cut would change capitals, spaces or
// breaks.
TEST_F(OutputOptionsTest, BatchesAndWorkersGiveTheWholeTextOutput) {
  const std::string text = "我爱中国。\n你好中国人民！\n\n中文 and 中国人\n";
  // The first element names its type so that the loop can deduce the list's element type; the
  // other two are converted to it.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-l", "ruby"}, {"-l", "ruby", "-f", "syllable"}, {"--prose"}}) {
    SCOPED_TRACE(args.back());
    const testing::Outcome whole = RunHere(args, text, nullptr, Shipped());
    std::vector<std::string> batched = args;
    // 1 is the smallest batch size the parser accepts, and three jobs mean that pieces have to be
    // put back in order.
    batched.insert(batched.end(), {"--batch-size", "1", "-j", "3"});
    const testing::Outcome pieces = RunHere(batched, text, nullptr, Shipped());
    // Without this check two failed runs with empty output would count as equal.
    EXPECT_EQ(whole.code, kExitOk) << whole.err;
    EXPECT_EQ(pieces.out, whole.out);
  }
}

TEST_F(OutputOptionsTest, OptionsThatDoNotGoTogetherAreUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The default layout is readings, so "--page" alone is refused while "--prose" alone is not. The
  // order of the options does not matter: "--page=yes" is refused although ruby follows it.
  const Case cases[] = {
      {{"-l", "html"}, "unknown layout 'html' (use annotated, inline, readings or ruby)"},
      {{"--page"}, "'--page' needs '-l ruby'"},
      {{"-l", "inline", "--page"}, "'--page' needs '-l ruby'"},
      {{"-l", "annotated", "--prose"}, "'--prose' needs '-l readings'"},
      {{"-l", "ruby", "--prose"}, "'--prose' needs '-l readings'"},
      {{"-l", "ruby", "--raw"}, "'--raw'"},
      {{"--prose", "--raw"}, "which '--prose' is not"},
      {{"--page=yes", "-l", "ruby"}, "'--page' takes no value"},
  };
  for (const Case& test : cases) {
    // The input and the dictionary are both good, so the options alone can cause the error.
    const testing::Outcome outcome = RunHere(test.args, "中\n", nullptr, Shipped());
    EXPECT_EQ(outcome.code, kExitUsage) << test.args.back();
    EXPECT_TRUE(Contains(outcome.err, test.message)) << outcome.err;
    // The options are checked before any output, so a refused run leaves standard output empty.
    EXPECT_EQ(outcome.out, "");
  }
}

}  // namespace
}  // namespace tolvi::cli
