// Google Benchmark program for user word lists:
//   BM_CreateFromFolder        an instance from the dictionary folder, as
//                              BM_Create of tolvi_bench measures it;
//   BM_CreateWithWords/N       an instance from the same folder with a list
//                              of N words layered over it (MakePinyin: the
//                              list read and parsed, the files layered in
//                              memory, the instance loaded from them);
//   BM_ReadLayered/N           the first half of that: reading and layering;
//   BM_CreateFromFiles/N       the second: loading from the layered files.
// The list is made at run time from the dictionary itself: half of it
// restates two-character words of as many different first characters
// (each rewrites one BiChar.lib line), half adds four-character words that
// join two of them (each extends one QuadrChar.lib line), so every entry
// touches a line of its own. The dictionary is found as bench_support.h
// tells.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "tools/words/user_words.h"

namespace {

using tolvi::Pinyin;

// The first item of each BiChar.lib line, as "word syllable syllable".
std::vector<std::u16string> FirstWords(const std::filesystem::path& folder) {
  const std::string bytes = tolvi::bench::ReadFile(folder / "BiChar.lib");
  std::u16string text(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                    static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  }
  std::vector<std::u16string> words;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(u"\r\n", start);
    if (end == std::u16string::npos) end = text.size();
    const std::size_t hash = text.find(u'#', start);
    std::u16string item = text.substr(start, std::min(hash, end) - start);
    for (char16_t& unit : item) {
      if (unit == u',') unit = u' ';
    }
    words.push_back(std::move(item));
    start = end + 2;
  }
  return words;
}

// A list of `count` entries as described above, written to a file.
std::filesystem::path WriteList(const std::filesystem::path& folder, std::size_t count) {
  const std::vector<std::u16string> words = FirstWords(folder);
  if (words.size() < count) throw std::runtime_error("the dictionary has too few word lines");
  std::u16string list;
  for (std::size_t i = 0; i < count / 2; ++i) list += words[i] + u'\n';
  for (std::size_t i = 0; i < count - count / 2; ++i) {
    // 中国 zhōng guó and 人民 rén mín give 中国人民 zhōng guó rén mín.
    const std::u16string& a = words[i];
    const std::u16string& b = words[words.size() - 1 - i];
    list += a.substr(0, 2) + b.substr(0, 2) + a.substr(2) + b.substr(2) + u'\n';
  }
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("tolvi-words-bench-" + std::to_string(count));
  std::ofstream(file, std::ios::binary) << tolvi::bench::Utf16ToUtf8(list);
  return file;
}

// Times `make()`, which creates an instance; releasing it is not part of
// creation.
template <class Make>
void TimeCreation(benchmark::State& state, Make make) {
  std::optional<Pinyin> pinyin;
  for (auto _ : state) {
    pinyin.emplace(make());
    benchmark::DoNotOptimize(&*pinyin);
    state.PauseTiming();
    pinyin.reset();
    state.ResumeTiming();
  }
}

void BM_CreateFromFolder(benchmark::State& state) {
  const auto folder = tolvi::bench::DictionaryFolder();
  TimeCreation(state, [&folder] { return Pinyin(folder); });
}
BENCHMARK(BM_CreateFromFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CreateWithWords(benchmark::State& state) {
  const auto folder = tolvi::bench::DictionaryFolder();
  const std::filesystem::path list = WriteList(folder, static_cast<std::size_t>(state.range(0)));
  TimeCreation(state, [&] { return tolvi::words::MakePinyin(folder, {list}); });
  std::filesystem::remove(list);
}
BENCHMARK(BM_CreateWithWords)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two halves of BM_CreateWithWords: the files read and layered, and the
// instance loaded from the layered files.
void BM_ReadLayered(benchmark::State& state) {
  const auto folder = tolvi::bench::DictionaryFolder();
  const std::filesystem::path list = WriteList(folder, static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    tolvi::DictionaryFiles files = tolvi::words::ReadLayeredDictionary(folder, {list});
    benchmark::DoNotOptimize(files.bytes.data());
  }
  std::filesystem::remove(list);
}
BENCHMARK(BM_ReadLayered)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CreateFromFiles(benchmark::State& state) {
  const auto folder = tolvi::bench::DictionaryFolder();
  const std::filesystem::path list = WriteList(folder, static_cast<std::size_t>(state.range(0)));
  const tolvi::DictionaryFiles files = tolvi::words::ReadLayeredDictionary(folder, {list});
  std::filesystem::remove(list);
  TimeCreation(state, [&files] { return Pinyin(files); });
}
BENCHMARK(BM_CreateFromFiles)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
