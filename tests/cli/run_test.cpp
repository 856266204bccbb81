// Calls Run() in this process, with files standing in for the standard
// streams: the exit code and the last messages for each way a run can end.

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cli/cli_fixture.h"
#include "tests/cli/run_here.h"
#include "tests/dictionary_fixture.h"
#include "tools/cli/cli.h"
#include "tools/toolbox/io.h"

namespace tolvi::cli {
namespace {

using tolvi::fixtures::TempFolder;
using tolvi::fixtures::WriteBytes;

using testing::Outcome;
using testing::RunHere;

// An empty part is always found, so the table test below compares with "" where it expects no
// error output.
bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The dictionary is not used by itself: a test names it with -d or passes it as the variable. The
// scratch folder holds input and output files.
class RunTest : public ::testing::Test {
 protected:
  RunTest() : dictionary_(testing::SmallDictionary()) {}
  std::string Dict() const { return dictionary_.path().string(); }
  tolvi::fixtures::FixtureDictionary dictionary_;
  TempFolder scratch_;
};

TEST_F(RunTest, EachWayOfEndingHasItsExitCodeAndSaysWhetherOutputWasWritten) {
  WriteBytes(scratch_.path() / "bad.txt", "中国\n\xFF\n");
  // Has no Char.lib, so loading from it fails on that file.
  TempFolder empty;
  TempFolder folder_as_file;
  tolvi::fixtures::WriteDictionary(folder_as_file.path(), testing::SmallDictionary());
  // A folder takes the place of TriChar.lib, so the name exists but cannot be read as a table. The
  // other tables are good, and the error has to name this one.
  std::filesystem::remove(folder_as_file.path() / "TriChar.lib");
  std::filesystem::create_directory(folder_as_file.path() / "TriChar.lib");
  // A valid Char.lib followed by 2 GiB of zero bytes (sparse): refused by
  // its size, not read into memory.
  TempFolder padded;
  tolvi::fixtures::WriteDictionary(padded.path(), testing::SmallDictionary());
  // The size is computed as uintmax_t because 2 << 30 does not fit in a 32-bit int.
  std::filesystem::resize_file(padded.path() / "Char.lib", std::uintmax_t{2} << 30);
  // Never created. It is given after "-", so the first input is already converted when opening
  // this one fails.
  const std::string missing = (scratch_.path() / "none.txt").string();
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int code;
    std::string message;  // a part of the error output; empty: no error output
    std::string out;
  };
  // In the last rows a line of 40 letters meets a limit of 20 and batches of 4. Layouts that need
  // the whole line refuse it as an input error, while plain readings can be written in pieces, so
  // the same line passes unchanged with exit code 0.
  const Case cases[] = {
      {{"-d", Dict()}, "中国\n", kExitOk, "", "zhōngguó \n"},
      {{"-qj2", "-d", Dict()}, "中国\n", kExitOk, "", "zhōngguó \n"},
      {{"--bogus"}, "", kExitUsage, "unknown option '--bogus'", ""},
      {{"-d", empty.path().string()}, "中\n", kExitDictionary, "Char.lib", ""},
      {{"-d", folder_as_file.path().string()}, "中\n", kExitDictionary, "TriChar.lib", ""},
      {{}, "中\n", kExitDictionary, "no dictionary found", ""},
      {{"-d", padded.path().string()}, "中\n", kExitDictionary, "Char.lib: the file is too large",
       ""},
      {{"-d", Dict(), (scratch_.path() / "bad.txt").string()}, "", kExitInput,
       "invalid UTF-8 at byte offset 7 (line 2)", "zhōngguó \n"},
      {{"-d", Dict(), "-", missing}, "中国\n", kExitFailure, missing + ": cannot open",
       "zhōngguó \n"},
      {{"-d", Dict(), "-l", "annotated", "--max-line", "20", "--batch-size", "4"},
       std::string(40, 'a'), kExitInput, "standard input: line 1 is longer than 20 code units",
       ""},
      // The message names what holds the line whole, as the user chose it.
      {{"-d", Dict(), "-l", "annotated", "--max-line", "20", "--batch-size", "4"},
       std::string(40, 'a'), kExitInput, "and the annotated layout converts a line only whole",
       ""},
      {{"-d", Dict(), "--prose", "--max-line", "20", "--batch-size", "4"}, std::string(40, 'a'),
       kExitInput, "and --prose converts a line only whole", ""},
      {{"-d", Dict(), "-l", "ruby", "--max-line", "20", "--batch-size", "4"},
       std::string(40, 'a'), kExitInput, "and the ruby layout converts a line only whole", ""},
      {{"-d", Dict(), "--max-line=20", "--batch-size=4"}, std::string(40, 'a'), kExitOk, "",
       std::string(40, 'a')},
  };
  for (const Case& test : cases) {
    // No dictionary variable is passed, and RunHere's executable path does not exist, so the row
    // without arguments finds no dictionary.
    const Outcome outcome = RunHere(test.args, test.input);
    SCOPED_TRACE(test.args.empty() ? "(no arguments)" : test.args.back());
    EXPECT_EQ(outcome.code, test.code) << outcome.err;
    EXPECT_EQ(outcome.out, test.out);
    if (test.message.empty()) {
      EXPECT_EQ(outcome.err, "");
    } else {
      EXPECT_TRUE(Contains(outcome.err, test.message)) << outcome.err;
    }
    // A run that fails after writing something must say so, or the user could take the partial
    // output for a full result. This applies to the bad UTF-8 row and the missing file row.
    if (test.code != kExitOk && !test.out.empty()) {
      EXPECT_TRUE(Contains(outcome.err, "the output is incomplete")) << outcome.err;
    }
  }
}

// The user may have forgotten that the variable is set, so the message has to tell where the
// faulty folder came from.
TEST_F(RunTest, AFaultyDictionaryFromTheVariableSaysWhereTheFolderCameFrom) {
  TempFolder empty;
  const Outcome from_variable = RunHere({}, "中\n", nullptr, empty.path().string());
  EXPECT_EQ(from_variable.code, kExitDictionary);
  EXPECT_TRUE(Contains(from_variable.err, "Char.lib")) << from_variable.err;
  EXPECT_TRUE(Contains(from_variable.err, "(the folder named by TOLVIPINYIN_DICT)"))
      << from_variable.err;
  // -d wins over the variable, and is what the user just typed.
  const Outcome named = RunHere({"-d", empty.path().string()}, "中\n", nullptr, Dict());
  EXPECT_EQ(named.code, kExitDictionary);
  // The variable names a good dictionary here, yet the run still fails: a faulty folder given with
  // -d is not replaced by the next choice.
  EXPECT_FALSE(Contains(named.err, "TOLVIPINYIN_DICT")) << named.err;
}

TEST_F(RunTest, AFullDiskBeforeTheFirstByteSaysNothingWasWritten) {
  // /dev/full opens normally, but each write to it fails as if the disk were full. Systems without
  // it skip the test.
  std::FILE* probe = std::fopen("/dev/full", "w");
  if (probe == nullptr) GTEST_SKIP() << "no /dev/full";
  std::fclose(probe);
  // With an output file given, RunHere captures no standard output, so only the exit code and the
  // messages can be checked.
  const Outcome outcome = RunHere({"-d", Dict()}, "中国\n", "/dev/full");
  EXPECT_EQ(outcome.code, kExitFailure);
  EXPECT_TRUE(Contains(outcome.err, "cannot write the output")) << outcome.err;
  EXPECT_TRUE(Contains(outcome.err, "nothing was written")) << outcome.err;
  // The converted text existed but none of it reached the output, so "incomplete" would be
  // misleading here.
  EXPECT_FALSE(Contains(outcome.err, "incomplete")) << outcome.err;
}

// Opening a pipe for reading normally waits until something opens it for writing. Nothing does so
// here, so a plain blocking open would hang the test instead of failing it.
TEST_F(RunTest, ADictionaryFileThatIsANamedPipeIsRefusedWithoutWaiting) {
  TempFolder folder;
  tolvi::fixtures::WriteDictionary(folder.path(), testing::SmallDictionary());
  std::filesystem::remove(folder.path() / "Char.lib");
  // Stops the test if the pipe cannot be made; otherwise Char.lib would just be missing and the
  // checks below would pass for the wrong reason.
  ASSERT_EQ(mkfifo((folder.path() / "Char.lib").c_str(), 0600), 0);
  const Outcome outcome = RunHere({"-d", folder.path().string()}, "中\n");
  EXPECT_EQ(outcome.code, kExitDictionary);
  EXPECT_TRUE(Contains(outcome.err, "Char.lib")) << outcome.err;
}

TEST_F(RunTest, EveryInputIsATextOfItsOwnAndEndsWithALineBreak) {
  WriteBytes(scratch_.path() / "a.txt", "中国");
  WriteBytes(scratch_.path() / "b.txt", "人民\r\n中国");
  WriteBytes(scratch_.path() / "empty.txt", "");
  const std::string a = (scratch_.path() / "a.txt").string();
  const std::string b = (scratch_.path() / "b.txt").string();
  const std::string none = (scratch_.path() / "empty.txt").string();
  // The added break follows the input's own style: a.txt has none and gets LF, b.txt uses CR LF
  // and gets CR LF. The empty file adds nothing, not even a break.
  EXPECT_EQ(RunHere({"-d", Dict(), a, none, b, a}, "").out,
            "zhōngguó \nrénmín \r\nzhōngguó \r\nzhōngguó \n");
  // One input is written exactly as the engine gives it.
  EXPECT_EQ(RunHere({"-d", Dict(), a}, "").out, "zhōngguó ");
  // The annotated layout: each file's pairs stay whole.
  const Outcome annotated = RunHere({"-d", Dict(), "-l", "annotated", a, a}, "");
  // Taken from a run with one input, which gets no added break, so the expected text can be built
  // from it with one break after each copy.
  const std::string single = RunHere({"-d", Dict(), "-l", "annotated", a}, "").out;
  EXPECT_EQ(annotated.out, single + "\n" + single + "\n");
}

// Covers both sides of -o: an old result is replaced in full, but a run that is refused, or that
// fails while loading the dictionary, changes no existing file.
TEST_F(RunTest, OutputOptionWritesTheFileAndNeverEmptiesAnInput) {
  const std::filesystem::path text = scratch_.path() / "text.txt";
  const std::filesystem::path result = scratch_.path() / "result.txt";
  WriteBytes(text, "中国\n");
  // An earlier, longer file of that name is emptied first.
  WriteBytes(result, std::string(100, 'x'));
  const Outcome written = RunHere({"-d", Dict(), "-o", result.string(), text.string()}, "");
  EXPECT_EQ(written.code, kExitOk) << written.err;
  EXPECT_EQ(written.out, "");
  // The exact comparison shows that none of the 100 old bytes are left after the shorter result.
  EXPECT_EQ(toolbox::ReadWholeFile(result), "zhōngguó \n");
  // A dictionary that fails to load leaves an earlier output file alone.
  TempFolder no_dictionary;
  // The output file may be emptied only after the dictionary has loaded, so the result of the run
  // before must still be there.
  const Outcome failed =
      RunHere({"-d", no_dictionary.path().string(), "-o", result.string(), text.string()}, "");
  EXPECT_EQ(failed.code, kExitDictionary);
  EXPECT_EQ(toolbox::ReadWholeFile(result), "zhōngguó \n");
  // '-' is standard output.
  EXPECT_EQ(RunHere({"-d", Dict(), "--output=-", text.string()}, "").out, "zhōngguó \n");

  struct Case {
    std::vector<std::string> args;
    int code;
    std::string message;
  };
  // The same file as the input but spelled with an extra ".", so comparing the two path strings as
  // typed would not find the clash.
  const std::string same = (scratch_.path() / "." / "text.txt").string();
  // A word file given with --words counts as an input too, even when the text comes from standard
  // input. The last two rows name a path in a folder that does not exist and a path that is itself
  // a folder.
  const Case refused[] = {
      {{"-o", same, text.string()}, kExitUsage, "is also the input " + text.string()},
      {{"-o", same, "--words", text.string(), "-"}, kExitUsage, "is also the input"},
      {{"-o", (scratch_.path() / "no" / "such.txt").string(), text.string()}, kExitFailure,
       "cannot create the output file"},
      {{"-o", scratch_.path().string(), text.string()}, kExitFailure,
       "cannot create the output file"},
  };
  for (const Case& test : refused) {
    std::vector<std::string> args = {"-d", Dict()};
    args.insert(args.end(), test.args.begin(), test.args.end());
    const Outcome outcome = RunHere(args, "中国\n");
    SCOPED_TRACE(test.args[1]);
    EXPECT_EQ(outcome.code, test.code) << outcome.err;
    EXPECT_TRUE(Contains(outcome.err, test.message)) << outcome.err;
    // Checked after each refusal, because opening the output too early would already have emptied
    // the user's text.
    EXPECT_EQ(toolbox::ReadWholeFile(text), "中国\n");
  }
}

// The output must equal that of the same text without the mark, in three layouts. The mark is
// dropped only at the start of the input.
TEST_F(RunTest, AByteOrderMarkAtTheStartIsDropped) {
  for (const char* layout : {"readings", "inline", "annotated"}) {
    const std::string plain = RunHere({"-d", Dict(), "-l", layout}, "中国。\n人民\n").out;
    // The smallest batch and one far larger than the text, so the mark must go both when the text
    // is cut right behind it and when all is read at once.
    for (const char* batch : {"1", "262144"}) {
      EXPECT_EQ(RunHere({"-d", Dict(), "-l", layout, "--batch-size", batch},
                        "\xEF\xBB\xBF中国。\n人民\n")
                    .out,
                plain)
          << layout;
    }
  }
  // Elsewhere U+FEFF is a character like any other.
  EXPECT_NE(RunHere({"-d", Dict(), "-l", "inline"}, "中\xEF\xBB\xBF国\n").out,
            RunHere({"-d", Dict(), "-l", "inline"}, "中国\n").out);
}

}  // namespace
}  // namespace tolvi::cli
