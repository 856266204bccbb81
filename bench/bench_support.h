// Helpers shared by the benchmark programs: where the dictionary and the
// corpus are, how the corpus is built, and small timing and memory readers.
//
// The corpus is made at run time from a sentence file (UTF-8, one sentence
// per line, as the evaluation data ships it): the U+2581 marks that wrap one
// character of each sentence are removed, and the sentences are joined with
// CR LF, the line break of the engine. Nothing of it is stored in the tree.

#ifndef TOLVI_BENCH_BENCH_SUPPORT_H_
#define TOLVI_BENCH_BENCH_SUPPORT_H_

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tolvi::bench {

// TOLVI_BENCH_DICT, else the dictionary folder of the build tree.
std::filesystem::path DictionaryFolder();
// TOLVI_BENCH_CORPUS, else the sentence file configured at build time.
std::filesystem::path CorpusFile();

// Reads a whole file; throws std::runtime_error naming it when that fails.
std::string ReadFile(const std::filesystem::path& file);

// UTF-8 to UTF-16 (code points above U+FFFF become surrogate pairs; a
// malformed sequence becomes U+FFFD).
std::u16string Utf8ToUtf16(std::string_view utf8);
// UTF-16 to UTF-8, for writing results.
std::string Utf16ToUtf8(std::u16string_view utf16);

// The sentences of `sentence_file` without U+2581, joined with CR LF.
std::u16string SentenceCorpus(const std::filesystem::path& sentence_file);

// `corpus` repeated (joined with CR LF) and cut to exactly `units` code units.
std::u16string RepeatTo(const std::u16string& corpus, std::size_t units);

// Fields of /proc/self/status in kB (VmRSS, VmHWM); 0 where unavailable.
std::size_t StatusKilobytes(const char* field);

// Median of `values` (not empty).
double Median(std::vector<double> values);

}  // namespace tolvi::bench

#endif  // TOLVI_BENCH_BENCH_SUPPORT_H_
