// The C++ side of python/bench/throughput.py: times the library alone,
// Pinyin::ChangeText on a text already in UTF-16 with CR LF line breaks, so
// that the script can set the Python module's figures beside it in the
// same run.
//
// Usage: tolvi_python_baseline DICT_DIR TEXT_FILE ROUNDS
// TEXT_FILE is UTF-16LE engine text. Prints one line per selector pair:
// "Flag0 flag1 best_seconds", the best of ROUNDS conversions after one
// warm-up (the text variable is restored before each call).

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <tolvi/pinyin.h>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: tolvi_python_baseline DICT_DIR TEXT_FILE ROUNDS\n");
    return 2;
  }
  std::ifstream file(argv[2], std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (!file.good() && !file.eof()) {
    std::fprintf(stderr, "cannot read %s\n", argv[2]);
    return 1;
  }
  std::u16string text(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                    (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  }
  const int rounds = std::max(1, std::atoi(argv[3]));
  try {
    tolvi::Pinyin pinyin(argv[1]);
    for (std::uint8_t Flag0 = 0; Flag0 < 2; ++Flag0) {
      for (std::uint8_t flag1 = 0; flag1 < 3; ++flag1) {
        double best = 1e300;
        for (int round = 0; round <= rounds; ++round) {
          std::u16string input = text;
          const auto start = std::chrono::steady_clock::now();
          const auto result = pinyin.ChangeText(input, Flag0, flag1);
          const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
          if (!result) return 1;
          if (round > 0) best = std::min(best, took.count());
        }
        std::printf("%d %d %.9f\n", Flag0, flag1, best);
      }
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
