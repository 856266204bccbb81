/*
 * Builds the benchmark text from a sentence file and supplies path, memory and median helpers.
 * CorpusFile gives the path, SentenceCorpus reads, decodes and joins the sentences, and RepeatTo
 * stretches or cuts the result to a fixed size. The functions keep no state between calls.
 */
#include "bench/bench_support.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tools/toolbox/io.h"
#include "tools/toolbox/utf8.h"

namespace tolvi::bench {

namespace {

// A variable set to an empty string counts as unset.
std::filesystem::path FromEnvironment(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0' ? std::filesystem::path(value)
                                            : std::filesystem::path(fallback);
}

}  // namespace

std::filesystem::path DictionaryFolder() {
  return FromEnvironment("TOLVI_BENCH_DICT", TOLVI_BENCH_DEFAULT_DICT);
}

std::filesystem::path CorpusFile() {
  return FromEnvironment("TOLVI_BENCH_CORPUS", TOLVI_BENCH_DEFAULT_CORPUS);
}

std::string ReadFile(const std::filesystem::path& file) { return toolbox::ReadWholeFile(file); }

// The tools' codec, so that the benchmarks measure the same text the
// command sees.
std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  toolbox::Utf8Decoder(/*replace=*/true).Decode(utf8, /*last=*/true, out);
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  toolbox::EncodeUtf8(utf16, out);
  return out;
}

std::u16string SentenceCorpus(const std::filesystem::path& sentence_file) {
  const std::u16string text = Utf8ToUtf16(ReadFile(sentence_file));
  std::u16string corpus;
  corpus.reserve(text.size() + text.size() / 16);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    std::size_t stop = end;
    if (stop > start && text[stop - 1] == u'\r') --stop;
    // Blank lines are dropped and the break goes in front of later sentences, so "a\n\nb\n"
    // becomes "a\r\nb".
    if (stop > start) {
      if (!corpus.empty()) corpus += u"\r\n";
      for (std::size_t i = start; i < stop; ++i) {
        if (text[i] != u'\u2581') corpus.push_back(text[i]);
      }
    }
    start = end + 1;
  }
  if (corpus.empty()) throw std::runtime_error("no sentences in " + sentence_file.string());
  return corpus;
}

// `corpus` must not be empty, or the loop would not end; SentenceCorpus throws rather than return
// an empty one. "abc" to 7 units grows to "abc\r\nabc" and is cut to "abc\r\nab", so the cut can
// fall inside a sentence.
std::u16string RepeatTo(const std::u16string& corpus, std::size_t units) {
  std::u16string out;
  out.reserve(units + corpus.size() + 2);
  while (out.size() < units) {
    if (!out.empty()) out += u"\r\n";
    out += corpus;
  }
  out.resize(units);
  return out;
}

std::size_t StatusKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  const std::string prefix = std::string(field) + ":";
  std::string line;
  while (std::getline(status, line)) {
    // The colon in the prefix stops a field from matching a longer name. strtoull skips the blanks
    // before the number and stops at the unit.
    if (line.compare(0, prefix.size(), prefix) == 0) {
      return static_cast<std::size_t>(std::strtoull(line.c_str() + prefix.size(), nullptr, 10));
    }
  }
  return 0;
}

// Sorts its own copy. For 4, 1, 3, 2 the middle values 2 and 3 give 2.5.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace tolvi::bench
