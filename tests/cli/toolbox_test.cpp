// The tools' toolbox: whole files, UTF-8 paths and the code-point helpers
// of the codec (the streaming decoder has utf8_test.cpp).

#include <string>

#include <gtest/gtest.h>

#include "tests/dictionary_fixture.h"
#include "tools/toolbox/io.h"
#include "tools/toolbox/paths.h"
#include "tools/toolbox/utf8.h"

namespace tolvi::toolbox {
namespace {

TEST(ToolboxTest, ReadsAWholeFileByItsUtf8NameOrSaysWhyNot) {
  fixtures::TempFolder folder;
  const std::string name = PathToUtf8(folder.path()) + "/中文 文件.txt";
  const std::string bytes("a\0b\r\n\xFF", 6);
  fixtures::WriteBytes(PathFromUtf8(name), bytes);
  EXPECT_EQ(ReadWholeFile(PathFromUtf8(name)), bytes);
  EXPECT_EQ(PathToUtf8(PathFromUtf8(name)), name);

  const std::string missing = PathToUtf8(folder.path()) + "/缺.txt";
  try {
    ReadWholeFile(PathFromUtf8(missing));
    ADD_FAILURE() << "no error";
  } catch (const IoError& error) {
    EXPECT_EQ(std::string(error.what()), missing + ": cannot open: No such file or directory");
  }
  // A folder opens as a file on some systems and then fails to read.
  try {
    const std::string bytes_of_folder = ReadWholeFile(folder.path());
    ADD_FAILURE() << "no error, " << bytes_of_folder.size() << " bytes";
  } catch (const IoError& error) {
    EXPECT_EQ(std::string(error.what()).rfind(PathToUtf8(folder.path()) + ": cannot ", 0), 0u)
        << error.what();
  }
}

TEST(ToolboxTest, CodePointsRoundTripAndFaultsAreRefusedOrReplaced) {
  EXPECT_EQ(DecodeUtf8("a中\xF0\x9F\x98\x80"), std::u32string(U"a中\U0001F600"));
  for (const char* bad : {"\xC0\xAF", "\xED\xA0\x80", "\xE4\xB8", "\xFF"}) {
    EXPECT_FALSE(DecodeUtf8(bad).has_value()) << bad;
  }
  EXPECT_EQ(EncodeUtf8(std::u32string_view(U"a中\U0001F600")), "a中\xF0\x9F\x98\x80");
  const char32_t unusable[] = {0xD800, 0x110000};
  EXPECT_EQ(EncodeUtf8(std::u32string_view(unusable, 2)), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(EncodeUtf8(std::u16string_view(u"中\xDC00")), "中\xEF\xBF\xBD");
}

}  // namespace
}  // namespace tolvi::toolbox
