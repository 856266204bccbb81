// Memory of one instance with the shipped dictionary.
//
// Prints, in kB: the heap bytes the instance holds once created (glibc's
// count of allocated bytes, before and after), the growth of the resident
// set, and the process's peak resident set (VmHWM) after creation and after
// converting the corpus once with each of the six pairs (which includes the
// text and the results, not only the instance).

#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include <tolvi/pinyin.h>

#include "bench/bench_support.h"

namespace {

std::size_t HeapBytes() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

}  // namespace

int main() {
  try {
    using tolvi::bench::StatusKilobytes;
    const std::u16string corpus = tolvi::bench::SentenceCorpus(tolvi::bench::CorpusFile());
    const std::size_t heap_before = HeapBytes();
    const std::size_t rss_before = StatusKilobytes("VmRSS");
    std::optional<tolvi::Pinyin> pinyin;
    pinyin.emplace(tolvi::bench::DictionaryFolder());
    const std::size_t heap_after = HeapBytes();
    const std::size_t rss_after = StatusKilobytes("VmRSS");
    const std::size_t peak_created = StatusKilobytes("VmHWM");
    std::printf("instance heap:          %zu kB\n", (heap_after - heap_before) / 1024);
    std::printf("instance resident:      %zu kB (VmRSS %zu -> %zu kB)\n", rss_after - rss_before,
                rss_before, rss_after);
    std::printf("peak after creation:    %zu kB (VmHWM, whole process)\n", peak_created);
    std::size_t heap_max = heap_after;
    for (std::uint8_t flag1 = 0; flag1 <= 2; ++flag1) {
      for (std::uint8_t flag0 = 0; flag0 <= 1; ++flag0) {
        std::u16string text;
        pinyin->ChangeText(text, flag0, flag1);  // prepares the table only
        const std::size_t heap_prepared = HeapBytes();
        if (heap_prepared > heap_max) heap_max = heap_prepared;
        text = corpus;
        (void)pinyin->ChangeText(text, flag0, flag1);
      }
    }
    std::printf("instance heap, largest over the six preparations: %zu kB\n",
                (heap_max - heap_before) / 1024);
    std::printf("peak after six conversions of %zu units: %zu kB (VmHWM)\n", corpus.size(),
                StatusKilobytes("VmHWM"));
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tolvi_memory: %s\n", error.what());
    return 1;
  }
}
