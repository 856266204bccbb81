#include "bench/bench_support.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tolvi::bench {

namespace {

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

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + file.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    std::size_t extra = 0;
    char32_t cp = lead;
    if (lead >= 0xF0 && lead < 0xF8) {
      extra = 3;
      cp = lead & 0x07u;
    } else if (lead >= 0xE0) {
      extra = 2;
      cp = lead & 0x0Fu;
    } else if (lead >= 0xC0) {
      extra = 1;
      cp = lead & 0x1Fu;
    } else if (lead >= 0x80) {
      extra = 0;
      cp = 0xFFFD;
    }
    bool ok = i + extra < utf8.size() || extra == 0;
    for (std::size_t k = 1; ok && k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0u) != 0x80u) ok = false;
      cp = (cp << 6) | (next & 0x3Fu);
    }
    if (!ok) {
      cp = 0xFFFD;
      extra = 0;
    }
    i += 1 + extra;
    if (cp > 0xFFFF) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FFu)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size() * 3);
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t cp = utf16[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00u);
      ++i;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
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
    if (line.compare(0, prefix.size(), prefix) == 0) {
      return static_cast<std::size_t>(std::strtoull(line.c_str() + prefix.size(), nullptr, 10));
    }
  }
  return 0;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace tolvi::bench
