// Google Benchmark program for the engine:
//   BM_Create             creating an instance: loading the four files and
//                         the first preparation, for (0, 0);
//   BM_ChangePair/F0/F1   one change of pair: preparing the table for
//                         (F0, F1) when it was prepared for another pair;
//   BM_Convert_F0_F1/N    converting the first N code units of the corpus
//                         with an instance already prepared for the pair;
//                         items per second are characters per second, and
//                         the sizes grow tenfold so that linearity shows.
// The dictionary and the corpus are found as bench_support.h tells.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include <tolvi/pinyin.h>

#include "bench/bench_support.h"

namespace {

using tolvi::Pinyin;

struct Pair {
  std::uint8_t flag0;
  std::uint8_t flag1;
};
constexpr Pair kPairs[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}};

const std::u16string& Corpus() {
  static const std::u16string corpus =
      tolvi::bench::SentenceCorpus(tolvi::bench::CorpusFile());
  return corpus;
}

void BM_Create(benchmark::State& state) {
  const auto folder = tolvi::bench::DictionaryFolder();
  std::optional<Pinyin> pinyin;
  for (auto _ : state) {
    pinyin.emplace(folder);
    benchmark::DoNotOptimize(&*pinyin);
    state.PauseTiming();  // releasing the instance is not part of creation
    pinyin.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Create)->Unit(benchmark::kMillisecond)->UseRealTime();

// Changes from `from` to the pair of the arguments in each iteration; only
// the second change is timed. Both calls convert an empty text, which costs
// nothing beside the preparation.
void BM_ChangePair(benchmark::State& state) {
  const auto flag0 = static_cast<std::uint8_t>(state.range(0));
  const auto flag1 = static_cast<std::uint8_t>(state.range(1));
  // Any other valid pair serves as the one changed from.
  const std::uint8_t from0 = flag1 == 2 ? static_cast<std::uint8_t>(1 - flag0) : flag0;
  const std::uint8_t from1 = flag1 == 2 ? flag1 : static_cast<std::uint8_t>(2);
  Pinyin pinyin(tolvi::bench::DictionaryFolder());
  std::u16string text;
  for (auto _ : state) {
    state.PauseTiming();
    text.clear();
    pinyin.ChangeText(text, from0, from1);
    text.clear();
    state.ResumeTiming();
    benchmark::DoNotOptimize(pinyin.ChangeText(text, flag0, flag1));
  }
}
BENCHMARK(BM_ChangePair)
    ->ArgNames({"Flag0", "flag1"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 2})
    ->Args({1, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The input is copied into `text` inside the timed region because ChangeText
// changes it; the copy reuses the buffer's capacity and costs a memcpy, well
// under one percent of a conversion.
void Convert(benchmark::State& state, Pair pair) {
  const auto units = static_cast<std::size_t>(state.range(0));
  const std::u16string input = tolvi::bench::RepeatTo(Corpus(), units);
  Pinyin pinyin(tolvi::bench::DictionaryFolder());
  std::u16string text;
  text.reserve(units + 2);
  pinyin.ChangeText(text, pair.flag0, pair.flag1);  // prepares the table
  for (auto _ : state) {
    text.assign(input);
    auto result = pinyin.ChangeText(text, pair.flag0, pair.flag1);
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(units));
  state.SetComplexityN(static_cast<std::int64_t>(units));
}

void RegisterConversions() {
  for (const Pair pair : kPairs) {
    const std::string name =
        "BM_Convert_" + std::to_string(pair.flag0) + "_" + std::to_string(pair.flag1);
    benchmark::RegisterBenchmark(name.c_str(),
                                 [pair](benchmark::State& state) { Convert(state, pair); })
        ->Arg(10'000)
        ->Arg(100'000)
        ->Arg(1'000'000)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Complexity(benchmark::oN);
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    (void)Corpus();  // fail early, with a message, when the corpus is missing
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tolvi_bench: %s (set TOLVI_BENCH_CORPUS)\n", error.what());
    return 1;
  }
  RegisterConversions();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
