// Runs the built tolvipinyin binary as a user or a pipeline would, through
// the shell, with a small fixture dictionary.

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tolvi/pinyin.h>

#include "tests/cli/cli_fixture.h"
#include "tests/dictionary_fixture.h"

namespace tolvi::cli {
namespace {

using tolvi::fixtures::FixtureDictionary;
using tolvi::fixtures::TempFolder;
using tolvi::fixtures::Utf16LeBytes;
using tolvi::fixtures::WriteBytes;

// Tests hand an argument list and input bytes to RunProgram or RunInvocation, which run one
// process and return its exit code and both output streams in an Outcome. The expected text is
// either spelled out or computed in this process by calling the engine on the same dictionary, so
// a mismatch points at the command's own decoding, batching or line-break handling. Together the
// expectations fix the exit codes: 0 for success, 1 for an input that cannot be opened or an
// output that cannot be written, 2 for bad usage, 3 for dictionary trouble and 4 for undecodable
// input.
struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
};

// The text in single quotes for the shell.
std::string Quote(const std::string& text) {
  // Inside single quotes the shell takes every character literally except the quote itself, so a
  // quote closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. An
  // empty text gives '', which still reaches the program as an argument.
  std::string quoted(1, '\'');
  for (char c : text) {
    if (c == '\'') {
      quoted.append("'\\''");
    } else {
      quoted.push_back(c);
    }
  }
  quoted.push_back('\'');
  return quoted;
}

// A file that cannot be opened gives an empty string, not an error. RunInvocation relies on this
// when stdout_target is set, since the usual output file is then never created.
std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// RunProgram and the /dev/full test fill this by position, and several fields are strings, so a
// reordering could compile and still send the wrong value to the wrong place.
struct Invocation {
  std::vector<std::string> args;
  std::string input;  // standard input, from a regular file
  std::map<std::string, std::string> env;
  std::string binary;
  std::string stdout_target;  // instead of a captured file, e.g. /dev/full
};

Outcome RunInvocation(const Invocation& call);

Outcome RunProgram(const std::vector<std::string>& args, const std::string& input = "",
                   const std::map<std::string, std::string>& env = {},
                   const std::string& binary = TOLVI_CLI_BINARY) {
  // The empty last field means that standard output is captured; a test that needs another target
  // calls RunInvocation itself.
  return RunInvocation({args, input, env, binary, ""});
}

Outcome RunInvocation(const Invocation& call) {
  TempFolder folder;
  const auto in = folder.path() / "in";
  const auto out = folder.path() / "out";
  const auto err = folder.path() / "err";
  WriteBytes(in, call.input);
  // Built with append only: GCC 12 warns falsely about " " + std::string.
  std::string command = "env -u TOLVIPINYIN_DICT";
  // The inherited TOLVIPINYIN_DICT is dropped before these assignments apply, so the program sees
  // that variable only when a test sets it. Values are quoted but names are not, so a name must be
  // a plain shell word.
  for (const auto& [name, value] : call.env) command.append(" ").append(name).append("=").append(Quote(value));
  command.append(" ").append(Quote(call.binary));
  for (const std::string& arg : call.args) command.append(" ").append(Quote(arg));
  command.append(" < ").append(Quote(in.string()));
  command.append(" > ").append(Quote(call.stdout_target.empty() ? out.string() : call.stdout_target));
  command.append(" 2> ").append(Quote(err.string()));
  const int status = std::system(command.c_str());
  Outcome outcome;
  // Anything but a normal exit, including a failure of std::system itself, becomes -1, which no
  // test expects. A program that cannot be found shows up as 127 from env.
  outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.out = ReadAll(out);
  outcome.err = ReadAll(err);
  return outcome;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Pairs the command's option words with the two engine flags that mean the same: Flag0 is 0 for
// word and 1 for syllable; flag1 is 0 for annotated, 1 for inline and 2 for readings.
struct Layout {
  const char* layout;
  const char* form;
  std::uint8_t Flag0;
  std::uint8_t flag1;
};
// The width test takes entry 0 as annotated with words run together, so that entry must stay
// first.
const Layout kLayouts[] = {
    {"annotated", "word", 0, 0}, {"annotated", "syllable", 1, 0}, {"inline", "word", 0, 1},
    {"inline", "syllable", 1, 1}, {"readings", "word", 0, 2},     {"readings", "syllable", 1, 2},
};

// Covers leading spaces, a blank line, Latin text among Han characters and a final line break; the
// CR LF text below ends without one, so both endings are exercised.
const char kLfText[] = "我爱中国。\n  你好中国人民!\n\n中文 and 中国人\n";
const char kCrLfText[] = "我爱中国。\r\n    你好中国人民!\r\n\r\n中文\r\n人民";

// The leading colons are needed: within tolvi::cli a plain testing means tolvi::cli::testing, the
// fixture namespace. GoogleTest builds a new object for each test, so each one gets its own
// dictionary folder.
class CommandTest : public ::testing::Test {
 protected:
  CommandTest() : dictionary_(testing::SmallDictionary()) {}
  std::string Dict() const { return dictionary_.path().string(); }
  // Builds a fresh engine for each call, so no width carries over. The default of 75 has to equal
  // the command's own default width, because the layout test compares against it without passing
  // -w.
  std::string Expected(const std::string& text, const Layout& layout, std::int16_t width = 75) {
    Pinyin pinyin(dictionary_.path());
    pinyin.CharNum(width);
    return testing::ConvertWhole(pinyin, text, layout.Flag0, layout.flag1);
  }
  FixtureDictionary dictionary_;
};

TEST_F(CommandTest, HelpListsOptionsExamplesAndExitCodes) {
  for (const char* flag : {"--help", "-h"}) {
    const Outcome outcome = RunProgram({flag});
    EXPECT_EQ(outcome.code, 0);
    for (const char* part : {"Usage: tolvipinyin", "--layout", "--form", "--width", "--dict",
                             "TOLVIPINYIN_DICT", "--jobs", "--raw", "--replace", "--quiet",
                             "--progress", "Examples:", "Exit codes:", "  4  "}) {
      EXPECT_TRUE(Contains(outcome.out, part)) << flag << " lacks " << part;
    }
    EXPECT_EQ(outcome.err, "");
  }
  // Every line fits an 80-column terminal without wrapping; Han characters
  // and Zhuyin letters take two columns.
  std::istringstream lines(RunProgram({"--help"}).out);
  for (std::string line; std::getline(lines, line);) {
    std::size_t columns = 0;
    for (std::size_t i = 0; i < line.size();) {
      const auto lead = static_cast<unsigned char>(line[i]);
      // The lead byte gives the sequence length, and the mask keeps its payload bits: 0x1F for two
      // bytes, 0x0F for three, 0x07 for four. For 中 (E4 B8 AD) that is 4, then 0x138, then 0x4E2D,
      // which falls in the first wide range and counts two columns.
      const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      char32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
      for (std::size_t k = 1; k < length && i + k < line.size(); ++k) {
        code = (code << 6) | (static_cast<unsigned char>(line[i + k]) & 0x3F);
      }
      columns += (code >= 0x2E80 && code <= 0xA4CF) || (code >= 0xFF00 && code <= 0xFF60) ? 2 : 1;
      i += length;
    }
    EXPECT_LE(columns, 79u) << line;
  }
}

TEST_F(CommandTest, VersionPrintsProgramAndNumber) {
  for (const char* flag : {"--version", "-V"}) {
    const Outcome outcome = RunProgram({flag});
    EXPECT_EQ(outcome.code, 0);
    // regex_match must cover the whole output, so extra text or a missing line break fails as
    // well.
    EXPECT_TRUE(std::regex_match(outcome.out, std::regex("tolvipinyin [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << outcome.out;
  }
}

TEST_F(CommandTest, EveryLayoutAndFormMatchesTheEngineInBothLineBreakConventions) {
  for (const Layout& layout : kLayouts) {
    for (const char* text : {kLfText, kCrLfText}) {
      const Outcome outcome =
          RunProgram({"-d", Dict(), "--layout", layout.layout, "--form", layout.form}, text);
      SCOPED_TRACE(std::string(layout.layout) + " " + layout.form + ", text: " + text);
      EXPECT_EQ(outcome.code, 0) << outcome.err;
      EXPECT_EQ(outcome.out, Expected(text, layout));
      EXPECT_EQ(outcome.err, "");
    }
  }
}

TEST_F(CommandTest, LfInputGivesLfOutputAndCrLfInputCrLfOutput) {
  const Outcome lf = RunProgram({"-d", Dict(), "-l", "annotated"}, "中国\n人民\n");
  EXPECT_EQ(lf.code, 0);
  EXPECT_FALSE(Contains(lf.out, "\r")) << lf.out;
  // Two rows, readings above text, for each of the two lines make four line breaks, and one more
  // closes the result.
  EXPECT_EQ(std::count(lf.out.begin(), lf.out.end(), '\n'), 5);
  const Outcome crlf = RunProgram({"-d", Dict(), "-l", "annotated"}, "中国\r\n人民\r\n");
  EXPECT_EQ(crlf.code, 0);
  EXPECT_EQ(std::count(crlf.out.begin(), crlf.out.end(), '\n'), 5);
  // As many CRs as LFs: together with the count above, this catches a line break that lost its CR
  // or had it doubled.
  EXPECT_EQ(std::count(crlf.out.begin(), crlf.out.end(), '\r'), 5);
  // Defaults: readings, words run together.
  EXPECT_EQ(RunProgram({"-d", Dict()}, "我爱中国。\n").out, "wǒ ài zhōngguó 。\n");
}

TEST_F(CommandTest, WidthWrapsTheAnnotatedLayout) {
  const std::string text = "我爱中国我爱中国我爱中国人民\n";
  const Layout annotated = kLayouts[0];
  // 11 is accepted here while the usage test expects 10 to be refused, so this also holds the
  // lower edge of the width range.
  const Outcome narrow = RunProgram({"-d", Dict(), "-l", "annotated", "-w", "11"}, text);
  const Outcome wide = RunProgram({"-d", Dict(), "-l", "annotated", "--width=200"}, text);
  EXPECT_EQ(narrow.out, Expected(text, annotated, 11));
  EXPECT_EQ(wide.out, Expected(text, annotated, 200));
  EXPECT_NE(narrow.out, wide.out);
}

TEST_F(CommandTest, BatchesAndWorkersGiveTheWholeTextOutput) {
  std::string text;
  for (int i = 0; i < 300; ++i) {
    // Four kinds of line take turns: indented, two sentences, blank, and plain. Batch cuts
    // therefore fall beside blank lines and leading spaces, where a wrong cut would show.
    text += i % 4 == 0 ? "  你好中国人民!\n" : i % 4 == 1 ? "我爱中国。我爱安\n" : i % 4 == 2 ? "\n" : "中文人民";
    text += i % 4 == 3 ? "\n" : "";
  }
  for (const Layout& layout : kLayouts) {
    const std::vector<std::string> base = {"-d", Dict(), "-l", layout.layout, "-f", layout.form,
                                           "-w", "12"};
    const std::string expected = Expected(text, layout, 12);
    // The first set takes the whole text as one batch, the second cuts as finely as possible, and
    // the last two add four workers, whose results must still come out in input order. The failure
    // message reads jobs and batch size by position, from extra[1] and extra[3].
    for (const std::vector<std::string>& extra : std::vector<std::vector<std::string>>{
             {"-j", "1", "--batch-size", "100000000"},
             {"-j", "1", "--batch-size", "1"},
             {"-j", "4", "--batch-size", "1"},
             {"-j", "4", "--batch-size", "40"}}) {
      std::vector<std::string> args = base;
      args.insert(args.end(), extra.begin(), extra.end());
      const Outcome outcome = RunProgram(args, text);
      EXPECT_EQ(outcome.code, 0) << outcome.err;
      EXPECT_EQ(outcome.out, expected) << layout.layout << " " << layout.form << " " << extra[1]
                                       << " jobs, batch " << extra[3];
    }
  }
}

TEST_F(CommandTest, RawReadsAndWritesEngineTextUnchanged) {
  // A lone LF and a lone CR stay ordinary characters; an unpaired surrogate
  // passes through.
  const std::u16string text = u"我爱中国。\r\n  你好\n中\r国\xD800\r\n";
  for (const Layout& layout : kLayouts) {
    Pinyin pinyin(dictionary_.path());
    // The engine works on a copy, so the bytes given to the program below come from the untouched
    // text.
    std::u16string copy = text;
    const std::string expected = Utf16LeBytes(*pinyin.ChangeText(copy, layout.Flag0, layout.flag1));
    const Outcome outcome =
        RunProgram({"--raw", "-d", Dict(), "-l", layout.layout, "-f", layout.form, "--batch-size", "1"},
             Utf16LeBytes(text));
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(outcome.out, expected) << layout.layout << " " << layout.form;
  }
  // One UTF-16 unit plus a single byte makes three bytes, which cannot be split into two-byte
  // units.
  const Outcome odd = RunProgram({"--raw", "-d", Dict()}, Utf16LeBytes(u"中") + "x");
  EXPECT_EQ(odd.code, 4);
  EXPECT_TRUE(Contains(odd.err, "odd number of bytes")) << odd.err;
}

TEST_F(CommandTest, InvalidUtf8NamesFileOffsetAndLineAndKeepsTheLinesBefore) {
  TempFolder folder;
  const auto file = folder.path() / "bad.txt";
  WriteBytes(file, "中国\n人民\n我\xFF爱\n中文\n");
  // With four workers the later lines may be in progress when the bad byte is met; the output must
  // still hold exactly the two lines before it.
  for (const char* jobs : {"1", "4"}) {
    const Outcome outcome = RunProgram({"-d", Dict(), "-l", "inline", "-j", jobs, file.string()});
    EXPECT_EQ(outcome.code, 4);
    EXPECT_EQ(outcome.out, "中国zhōngguó\n人民rénmín\n");
    // The offset counts bytes from zero: two lines of 6 + 1 bytes make 14, and 我 takes three more,
    // so the bad byte is at 17. Lines count from one.
    EXPECT_TRUE(Contains(outcome.err, file.string() + ": invalid UTF-8 at byte offset 17 (line 3)"))
        << outcome.err;
    EXPECT_TRUE(Contains(outcome.err, "the output is incomplete")) << outcome.err;
  }
  // 0xC3 announces a two-byte sequence but ( cannot continue it; the offset names the lead byte,
  // not the byte that broke the sequence.
  const Outcome at_start = RunProgram({"-d", Dict()}, "\xC3(");
  EXPECT_EQ(at_start.code, 4);
  EXPECT_TRUE(Contains(at_start.err, "standard input: invalid UTF-8 at byte offset 0"));
  EXPECT_TRUE(Contains(at_start.err, "nothing was written")) << at_start.err;
}

TEST_F(CommandTest, ReplaceSubstitutesReplacementCharacterAndWarns) {
  // The stray 0xFF and the cut-off pair E4 B8 each become one U+FFFD, so the truncated sequence
  // counts once, not once per byte. The first sits after the three bytes of 我, at offset 3.
  const Outcome outcome = RunProgram({"-d", Dict(), "-l", "inline", "--replace"}, "我\xFF爱\xE4\xB8\n");
  EXPECT_EQ(outcome.code, 0);
  EXPECT_EQ(outcome.out, "我wǒ\xEF\xBF\xBD爱ài\xEF\xBF\xBD\n");
  EXPECT_TRUE(Contains(outcome.err, "replaced 2 undecodable sequences with U+FFFD (the first at "
                                    "byte offset 3)"))
      << outcome.err;
  const Outcome once = RunProgram({"-d", Dict(), "--replace"}, "ab\xC3(\n");
  EXPECT_EQ(once.code, 0);
  EXPECT_TRUE(Contains(once.err, "replaced 1 undecodable sequence with U+FFFD (at byte offset 2)"))
      << once.err;
  const Outcome quiet = RunProgram({"-d", Dict(), "-l", "inline", "--replace", "-q"}, "我\xFF\n");
  EXPECT_EQ(quiet.code, 0);
  EXPECT_EQ(quiet.err, "");
}

TEST_F(CommandTest, UnpairedSurrogatesOfTheResultAreReplacedWithAWarning) {
  // The annotated layout wraps at the width even between the two halves of
  // a character beyond U+FFFF; what cannot be written as UTF-8 is said.
  const Outcome outcome =
      RunProgram({"-d", Dict(), "-l", "annotated", "-w", "11"}, "aaaaaaaaa\xF0\x9F\x98\x80\n");
  EXPECT_EQ(outcome.code, 0);
  // The nine letters and the high half fill the first text row and the low half starts the second.
  // Each half becomes its own U+FFFD, hence two in the warning.
  EXPECT_EQ(outcome.out, "           \naaaaaaaaa\xEF\xBF\xBD\n  \n\xEF\xBF\xBD\n\n");
  EXPECT_TRUE(Contains(outcome.err, "2 unpaired UTF-16 surrogates")) << outcome.err;

  // The inline layout keeps such a character whole.
  const Outcome whole = RunProgram({"-d", Dict(), "-l", "inline"}, "a\xF0\x9F\x98\x80\n");
  EXPECT_EQ(whole.out, "a\xF0\x9F\x98\x80\n");
  EXPECT_FALSE(Contains(whole.err, "unpaired")) << whole.err;
}

TEST_F(CommandTest, MissingOrMalformedDictionaryShowsTheLoadersMessage) {
  TempFolder empty;
  const Outcome missing = RunProgram({"-d", empty.path().string()}, "中\n");
  EXPECT_EQ(missing.code, 3);
  EXPECT_TRUE(Contains(missing.err, (empty.path() / "Char.lib").string())) << missing.err;
  EXPECT_EQ(missing.out, "");

  const Outcome from_variable = RunProgram({}, "中\n", {{"TOLVIPINYIN_DICT", empty.path().string()}});
  EXPECT_EQ(from_variable.code, 3);
  EXPECT_TRUE(Contains(from_variable.err, "Char.lib")) << from_variable.err;

  TempFolder broken;
  tolvi::fixtures::DictionarySpec tables = testing::SmallDictionary();
  tolvi::fixtures::WriteDictionary(broken.path(), tables);
  // Must follow WriteDictionary, which would otherwise put the good table back. The blank second
  // line is the malformed one, and the message has to name it.
  WriteBytes(broken.path() / "BiChar.lib", Utf16LeBytes(u"中国,zhōng,guó\r\n\r\n你好,nǐ,hǎo"));
  const Outcome malformed = RunProgram({"-d", broken.path().string()}, "中\n");
  EXPECT_EQ(malformed.code, 3);
  EXPECT_TRUE(Contains(malformed.err, (broken.path() / "BiChar.lib").string() + ": line 2"))
      << malformed.err;
}

// Each step adds a source that outranks those before it, so the order of steps matters. The final
// ranking is --dict, the variable, the share folder, then the program's own folder.
TEST_F(CommandTest, FindsTheDictionaryBesideTheProgramUnlessToldOtherwise) {
  TempFolder root;
  const auto bin = root.path() / "bin";
  const auto share = root.path() / "share" / "tolvipinyin";
  std::filesystem::create_directories(bin);
  const auto binary = bin / "tolvipinyin";
  // The search starts from where the program lies, so a copy in a scratch folder keeps any
  // dictionary near the built binary out of the test. copy_file carries the permissions over, so
  // the copy can still be run.
  std::filesystem::copy_file(TOLVI_CLI_BINARY, binary);

  const Outcome none = RunProgram({}, "中\n", {}, binary.string());
  EXPECT_EQ(none.code, 3);
  EXPECT_TRUE(Contains(none.err, "no dictionary found")) << none.err;
  EXPECT_TRUE(Contains(none.err, share.string())) << none.err;

  // The program's own folder serves when share/ holds nothing.
  tolvi::fixtures::WriteDictionary(bin, testing::SmallDictionary());
  EXPECT_EQ(RunProgram({}, "中国\n", {}, binary.string()).out, "zhōngguó \n");

  // The installed share folder comes first: there 中 reads differently.
  std::filesystem::create_directories(share);
  tolvi::fixtures::DictionarySpec other;
  other.char_lines = {u"中ZZ"};
  tolvi::fixtures::WriteDictionary(share, other);
  EXPECT_EQ(RunProgram({}, "中\n", {}, binary.string()).out, "ZZ \n");

  // The variable beats the share folder, and --dict beats the variable.
  const std::map<std::string, std::string> env = {{"TOLVIPINYIN_DICT", bin.string()}};
  EXPECT_EQ(RunProgram({}, "中\n", env, binary.string()).out, "zhōng \n");
  EXPECT_EQ(RunProgram({"--dict", share.string()}, "中\n", env, binary.string()).out, "ZZ \n");
}

TEST_F(CommandTest, UnknownOptionOrBadValueShowsTheUsage) {
  // Covers unknown long and short options, words outside the allowed sets, numbers out of range, a
  // missing value, and a value given to a switch that takes none.
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"}, {"-x"}, {"--layout", "wide"}, {"-f", "char"}, {"-w", "10"},
      {"-j", "0"}, {"--width"}, {"--raw=1"},
  };
  for (const auto& args : cases) {
    const Outcome outcome = RunProgram(args, "中\n");
    EXPECT_EQ(outcome.code, 2) << args[0];
    EXPECT_TRUE(Contains(outcome.err, "Usage: tolvipinyin")) << outcome.err;
    EXPECT_EQ(outcome.out, "");
  }
}

TEST_F(CommandTest, ConvertsSeveralFilesInTurnAndStandardInputAsDash) {
  TempFolder folder;
  WriteBytes(folder.path() / "a.txt", "中国\n");
  WriteBytes(folder.path() / "b.txt", "人民");
  const Outcome outcome = RunProgram({"-d", Dict(), (folder.path() / "a.txt").string(), "-",
                                (folder.path() / "b.txt").string()},
                               "你好\n");
  EXPECT_EQ(outcome.code, 0) << outcome.err;
  // b.txt has no final line break, yet its result ends with one, as the others do.
  EXPECT_EQ(outcome.out, "zhōngguó \nnǐhǎo \nrénmín \n");

  const Outcome missing =
      RunProgram({"-d", Dict(), (folder.path() / "a.txt").string(), (folder.path() / "no.txt").string()});
  EXPECT_EQ(missing.code, 1);
  // The file before the missing one is still converted and its output kept, which is why the
  // message speaks of incomplete output.
  EXPECT_EQ(missing.out, "zhōngguó \n");
  EXPECT_TRUE(Contains(missing.err, "no.txt: cannot open")) << missing.err;
  EXPECT_TRUE(Contains(missing.err, "the output is incomplete")) << missing.err;
}

TEST_F(CommandTest, FailureToWriteTheOutputIsReported) {
  // /dev/full opens normally and then refuses every write for lack of space, so the failure
  // appears only while the program writes.
  const Outcome outcome = RunInvocation(
      {{"-d", Dict()}, std::string(100000, 'a') + "\n", {}, TOLVI_CLI_BINARY, "/dev/full"});
  EXPECT_EQ(outcome.code, 1);
  EXPECT_TRUE(Contains(outcome.err, "cannot write the output")) << outcome.err;
}

TEST_F(CommandTest, ProgressOnlyWhenAskedOrOnATerminal) {
  const std::string text = "我爱中国。\n中文\n";
  // Standard error is a file here: no progress unless asked.
  EXPECT_EQ(RunProgram({"-d", Dict()}, text).err, "");
  const Outcome asked = RunProgram({"-d", Dict(), "--progress"}, text);
  EXPECT_EQ(asked.code, 0);
  // The carriage return lets each update overwrite the line before it. The total is the input size
  // in bytes, here 16 + 7 = 23.
  EXPECT_TRUE(Contains(asked.err, "\r[")) << asked.err;
  EXPECT_TRUE(Contains(asked.err, " / " + std::to_string(text.size()) + " B")) << asked.err;
  EXPECT_EQ(RunProgram({"-d", Dict(), "--progress", "--quiet"}, text).err, "");

  // On a terminal (a pseudo-terminal from script(1)), with the output in a
  // file and the input size known, the line appears by itself.
  if (std::system("command -v script > /dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
  // A skip above ends only this last part; the checks before it have already run.
  TempFolder folder;
  WriteBytes(folder.path() / "in.txt", text);
  auto on_terminal = [&](const std::string& extra) {
    // Only standard output is redirected here, so standard error stays on the pseudo-terminal and
    // script copies it into terminal.txt. The whole command is quoted a second time below, as it
    // passes through two shells.
    const std::string inner = Quote(TOLVI_CLI_BINARY) + " -d " + Quote(Dict()) + extra + " " +
                              Quote((folder.path() / "in.txt").string()) + " > " +
                              Quote((folder.path() / "out.txt").string());
    // With -e, script returns the exit code of the inner command, so the zero expected below also
    // proves that the conversion succeeded. /dev/null takes the typescript file.
    const std::string command = "script -qec " + Quote(inner) + " /dev/null > " +
                                Quote((folder.path() / "terminal.txt").string()) + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return ReadAll(folder.path() / "terminal.txt");
  };
  EXPECT_TRUE(Contains(on_terminal(""), "100%"));
  EXPECT_EQ(ReadAll(folder.path() / "out.txt"), "wǒ ài zhōngguó 。\nzhōngwén \n");
  EXPECT_FALSE(Contains(on_terminal(" -q"), "%"));
}

}  // namespace
}  // namespace tolvi::cli
