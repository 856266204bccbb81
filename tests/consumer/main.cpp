// Uses the installed library: writes a two-word dictionary into the folder
// named by the first argument, converts a text with it, and checks the
// result. Exit code 0 on success.

#include <tolvi/pinyin.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

void WriteUtf16Le(const std::filesystem::path& file, const std::u16string& text) {
  std::ofstream out(file, std::ios::binary);
  for (const char16_t unit : text) {
    out.put(static_cast<char>(unit & 0xFF));
    out.put(static_cast<char>(unit >> 8));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: consumer FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  WriteUtf16Le(folder / "Char.lib", u"中zhōng\r\n国guó");
  WriteUtf16Le(folder / "BiChar.lib", u"中国,zhōng,guó");
  WriteUtf16Le(folder / "TriChar.lib", u"\uE000\uE000\uE000,x,x,x");
  WriteUtf16Le(folder / "QuadrChar.lib", u"\uE000\uE000\uE000\uE000,x,x,x,x");

  try {
    tolvi::Pinyin pinyin(folder);
    std::u16string text = u"中国";
    const std::optional<std::u16string> result = pinyin.ChangeText(text, 1, 1);
    if (!result || *result != u"中zhōng国guó") {
      std::fprintf(stderr, "consumer: unexpected result\n");
      return 1;
    }
    // The package names the installed dictionary folder.
    std::printf("dictionary folder: %s\n", TOLVI_DICTIONARY_DIR);
  } catch (const tolvi::DictionaryError& error) {
    std::fprintf(stderr, "consumer: %s\n", error.what());
    return 1;
  }
  std::printf("consumer: ok\n");
  return 0;
}
