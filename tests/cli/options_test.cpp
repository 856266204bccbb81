/*
 * Checks how arguments become an Options value and which folder is taken for the dictionary. The
 * parsing tests give ParseOptions an argument list and a new Options: an empty result means
 * success and the fields are compared, while a returned string is the error message and is
 * searched for its telling part. The folder test calls FindDictionary on real folders under a
 * temporary root, since its last two choices depend on Char.lib being on disk.
 */
#include "tools/cli/cli.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/dictionary_fixture.h"

namespace tolvi::cli {
namespace {

struct AcceptedCase {
  std::vector<std::string> args;
  // flag1 holds the layout: annotated gives 0, inline 1 and readings 2, which is also the default.
  // Flag0 holds the form: word gives 0, the default, and syllable 1. The width is 75 when no
  // option sets it.
  int flag1, Flag0, width;
  // 0 means that no -j was given; it cannot come from the user, because "-j 0" is an error.
  unsigned jobs;
  std::vector<std::string> files;
};

// A repeated option keeps its last value, whatever its spelling: "--width=20" then "-w30" leaves
// 30. A lone "-" counts as a file. The first "--" ends the options, so "-l", "--raw" or a second
// "--" after it are files too.
TEST(ParseOptionsTest, AcceptsLongShortAndAttachedForms) {
  const AcceptedCase cases[] = {
      {{}, 2, 0, 75, 0, {}},
      {{"--layout", "annotated"}, 0, 0, 75, 0, {}},
      {{"--layout=inline"}, 1, 0, 75, 0, {}},
      {{"-l", "readings", "-f", "syllable"}, 2, 1, 75, 0, {}},
      {{"-lannotated", "--form=word"}, 0, 0, 75, 0, {}},
      {{"-w", "11"}, 2, 0, 11, 0, {}},
      {{"--width=32767"}, 2, 0, 32767, 0, {}},
      {{"-j", "4", "a.txt", "-", "b.txt"}, 2, 0, 75, 4, {"a.txt", "-", "b.txt"}},
      {{"--jobs=1", "--", "-l", "--raw"}, 2, 0, 75, 1, {"-l", "--raw"}},
      {{"-j2", "-j", "3", "--width=20", "-w30"}, 2, 0, 30, 3, {}},
      {{"-fsyllable", "a.txt", "-j", "2", "b.txt"}, 2, 1, 75, 2, {"a.txt", "b.txt"}},
      {{"-w", "40", "--", "--"}, 2, 0, 40, 0, {"--"}},
  };
  for (const AcceptedCase& test : cases) {
    // A new Options for each row, so fields that the arguments leave alone are checked against
    // their defaults.
    Options options;
    const auto error = ParseOptions(test.args, options);
    std::string joined;
    for (const auto& arg : test.args) joined += arg + " ";
    ASSERT_FALSE(error.has_value()) << joined << ": " << *error;
    EXPECT_EQ(options.flag1, test.flag1) << joined;
    EXPECT_EQ(options.Flag0, test.Flag0) << joined;
    EXPECT_EQ(options.width, test.width) << joined;
    EXPECT_EQ(options.jobs, test.jobs) << joined;
    EXPECT_EQ(options.files, test.files) << joined;
  }
}

TEST(ParseOptionsTest, SetsEveryFlag) {
  Options options;
  // -h stands before -V and both must be set, so asking for help does not end the parsing.
  ASSERT_FALSE(ParseOptions({"--raw", "--replace", "-q", "--progress", "-d", "/x", "--batch-size",
                             "9", "-h", "-V"},
                            options));
  EXPECT_TRUE(options.raw);
  EXPECT_TRUE(options.replace);
  EXPECT_TRUE(options.quiet);
  EXPECT_TRUE(options.progress);
  EXPECT_EQ(options.dictionary, "/x");
  EXPECT_EQ(options.batch_units, 9u);
  EXPECT_TRUE(options.help);
  EXPECT_TRUE(options.version);
}

TEST(ParseOptionsTest, CombinesShortOptionsAndTakesAValueAtTheEnd) {
  Options options;
  // A cluster is read letter by letter until one takes a value, which is the rest of the argument:
  // "-Vlinline" is -V and then -l with "inline".
  ASSERT_FALSE(ParseOptions({"-qj4", "-Vlinline"}, options));
  EXPECT_TRUE(options.quiet);
  EXPECT_EQ(options.jobs, 4u);
  EXPECT_TRUE(options.version);
  EXPECT_EQ(options.flag1, 1);

  // Nothing follows the w in "-qw", so the next argument, 40, is its value and only in.txt is left
  // as a file.
  Options split;
  ASSERT_FALSE(ParseOptions({"-qw", "40", "in.txt"}, split));
  EXPECT_TRUE(split.quiet);
  EXPECT_EQ(split.width, 40);
  EXPECT_EQ(split.files, std::vector<std::string>{"in.txt"});
}

TEST(ParseOptionsTest, RejectsWhatItCannotUse) {
  struct Case {
    std::vector<std::string> args;
    const char* message_part;
  };
  // Messages use the long name even for a short option, so "-w" without a value is reported as
  // '--width'. In "-j4q" all that follows j is the value, so q is not read as a flag. A bad repeat
  // is an error even after a good value.
  const Case cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--layout"}, "needs a value"},
      {{"--layout", "wide"}, "unknown layout 'wide'"},
      {{"-f", "char"}, "unknown form 'char'"},
      {{"-w", "10"}, "from 11 to 32767"},
      {{"-w", "32768"}, "from 11 to 32767"},
      {{"-w", "12x"}, "from 11 to 32767"},
      {{"-j", "0"}, "from 1 to 1024"},
      {{"-j", "-3"}, "from 1 to 1024"},
      {{"--batch-size=0"}, "positive"},
      {{"--max-line", "0"}, "line limit '0'"},
      {{"--quiet=yes"}, "takes no value"},
      {{"--dict="}, "option '--dict' needs a value"},
      // An empty attached value never takes the next argument as the value.
      {{"--words=", "--quiet"}, "option '--words' needs a value"},
      {{"--bogus=3"}, "unknown option '--bogus'"},
      {{"-qx"}, "unknown option '-x'"},
      {{"-xq"}, "unknown option '-x'"},
      {{"-j4q"}, "job count '4q'"},
      {{"-q", "-w"}, "option '--width' needs a value"},
      {{"-j", "2", "-j", "0"}, "job count '0'"},
  };
  for (const Case& test : cases) {
    Options options;
    const auto error = ParseOptions(test.args, options);
    // Must stop the test on failure, because the next line dereferences the error. Printing
    // args[0] needs at least one argument in each row.
    ASSERT_TRUE(error.has_value()) << test.args[0];
    EXPECT_NE(error->find(test.message_part), std::string::npos) << *error;
  }
}

TEST(FindDictionaryTest, PrefersOptionThenVariableThenShareThenOwnFolder) {
  tolvi::fixtures::TempFolder root;
  const auto bin = root.path() / "bin";
  const auto share = root.path() / "share" / "tolvipinyin";
  std::filesystem::create_directories(bin);
  std::filesystem::create_directories(share);
  // Only a path: no such file is created, so the search works from the name of its folder.
  const auto executable = bin / "tolvipinyin";
  std::vector<std::filesystem::path> searched;

  Options with_option;
  with_option.dictionary = "/opt/dict";
  // /opt/dict is returned without being created here: a folder named by the user is not searched
  // for, and a fault in it shows up only on loading.
  EXPECT_EQ(FindDictionary(with_option, std::string("/env/dict"), executable, searched),
            std::filesystem::path("/opt/dict"));
  Options options;
  EXPECT_EQ(FindDictionary(options, std::string("/env/dict"), executable, searched),
            std::filesystem::path("/env/dict"));

  // Neither folder holds Char.lib yet.
  EXPECT_FALSE(FindDictionary(options, std::nullopt, executable, searched).has_value());
  ASSERT_EQ(searched.size(), 2u);
  // Paths compare by their text, so the expected folder is normalized as well; a result that still
  // had ".." in it would not match.
  EXPECT_EQ(searched[0], share.lexically_normal());
  EXPECT_EQ(searched[1], bin);

  // The content is no real table; being there is enough for the search. With the file only in bin,
  // the second choice is taken, and once share has one too, share wins.
  tolvi::fixtures::WriteBytes(bin / "Char.lib", "x");
  EXPECT_EQ(FindDictionary(options, std::nullopt, executable, searched), bin);
  tolvi::fixtures::WriteBytes(share / "Char.lib", "x");
  EXPECT_EQ(FindDictionary(options, std::nullopt, executable, searched), share.lexically_normal());
}

}  // namespace
}  // namespace tolvi::cli
