// Whole-text conversion of one file, for the peer comparison.
//
//   tolvi_whole_text [--runs N] [--pairs F0,F1[:F0,F1...]] [--dump PREFIX] FILE
//     Reads FILE (UTF-8) and converts it as one text with each pair: one
//     warm-up run, then N timed runs (default 5). Prints one line per pair:
//       pair F0,F1 units U median_ms M chars_per_s C
//     Only the ChangeText call is timed; decoding the file and copying the
//     text before each run are not. With --dump PREFIX, each pair's result
//     is also written to PREFIX.F0F1.txt (UTF-8), to compare engine versions
//     byte for byte, and the last run's result must equal the first's: an
//     instance takes other ways once it has converted much in a layout
//     (the annotated layout's composed records), and the dump is of the
//     first.
//   tolvi_whole_text --once TEXT
//     Creates an instance, converts TEXT with (0, 2) and prints the result
//     (UTF-8): the start-up case of a fresh process.
//   tolvi_whole_text --create
//     Creates one instance and prints "create_ms M": creation in a fresh
//     process, with every page and cache line touched for the first time.
// The dictionary is found as bench_support.h tells.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <tolvi/pinyin.h>

#include "bench/bench_support.h"

namespace {

struct Pair {
  std::uint8_t flag0;
  std::uint8_t flag1;
};

std::vector<Pair> ParsePairs(const std::string& text) {
  std::vector<Pair> pairs;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(':', start);
    if (end == std::string::npos) end = text.size();
    const std::string item = text.substr(start, end - start);
    if (item.size() != 3 || item[1] != ',' || item[0] < '0' || item[0] > '1' || item[2] < '0' ||
        item[2] > '2') {
      throw std::runtime_error("bad pair '" + item + "'");
    }
    pairs.push_back(Pair{static_cast<std::uint8_t>(item[0] - '0'),
                         static_cast<std::uint8_t>(item[2] - '0')});
    start = end + 1;
  }
  return pairs;
}

int Usage() {
  std::fprintf(stderr,
               "usage: tolvi_whole_text [--runs N] [--pairs F0,F1[:F0,F1...]] [--dump PREFIX] FILE\n"
               "       tolvi_whole_text --once TEXT\n"
               "       tolvi_whole_text --create\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--create") {
      const std::filesystem::path folder = tolvi::bench::DictionaryFolder();
      const auto start = std::chrono::steady_clock::now();
      tolvi::Pinyin pinyin(folder);
      const auto stop = std::chrono::steady_clock::now();
      std::printf("create_ms %.3f\n", std::chrono::duration<double, std::milli>(stop - start).count());
      return 0;
    }
    if (args.size() == 2 && args[0] == "--once") {
      tolvi::Pinyin pinyin(tolvi::bench::DictionaryFolder());
      std::u16string text = tolvi::bench::Utf8ToUtf16(args[1]);
      const auto result = pinyin.ChangeText(text, 0, 2);
      std::printf("%s\n", tolvi::bench::Utf16ToUtf8(result.value_or(u"")).c_str());
      return 0;
    }
    int runs = 5;
    std::vector<Pair> pairs = ParsePairs("0,2:1,2:0,0:1,0:0,1:1,1");
    std::string file;
    std::string dump;
    for (std::size_t i = 0; i < args.size(); ++i) {
      if (args[i] == "--runs" && i + 1 < args.size()) {
        runs = std::stoi(args[++i]);
      } else if (args[i] == "--pairs" && i + 1 < args.size()) {
        pairs = ParsePairs(args[++i]);
      } else if (args[i] == "--dump" && i + 1 < args.size()) {
        dump = args[++i];
      } else if (file.empty() && args[i][0] != '-') {
        file = args[i];
      } else {
        return Usage();
      }
    }
    if (file.empty() || runs < 1) return Usage();
    const std::u16string input = tolvi::bench::Utf8ToUtf16(tolvi::bench::ReadFile(file));
    tolvi::Pinyin pinyin(tolvi::bench::DictionaryFolder());
    std::u16string text;
    text.reserve(input.size() + 2);
    std::u16string first;  // the first run's result, with --dump
    for (const Pair pair : pairs) {
      std::vector<double> times;
      for (int run = 0; run <= runs; ++run) {  // run 0 warms up
        text.assign(input);
        const auto start = std::chrono::steady_clock::now();
        const auto result = pinyin.ChangeText(text, pair.flag0, pair.flag1);
        const auto stop = std::chrono::steady_clock::now();
        if (!result) throw std::runtime_error("no result");
        if (run > 0) times.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
        if (run == 0 && !dump.empty()) {
          const std::string name =
              dump + "." + std::to_string(pair.flag0) + std::to_string(pair.flag1) + ".txt";
          std::ofstream(name, std::ios::binary) << tolvi::bench::Utf16ToUtf8(*result);
          first = *result;
        }
        if (run == runs && !dump.empty() && *result != first) {
          throw std::runtime_error("the last run's result differs from the first's");
        }
      }
      const double median = tolvi::bench::Median(times);
      std::printf("pair %u,%u units %zu median_ms %.3f chars_per_s %.0f\n", pair.flag0, pair.flag1,
                  input.size(), median, static_cast<double>(input.size()) / (median / 1000.0));
    }
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tolvi_whole_text: %s\n", error.what());
    return 1;
  }
}
