#include "tools/cli/cli.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

#include <tolvi/pinyin.h>

#include "tools/cli/batches.h"
#include "tools/cli/pipeline.h"
#include "tools/cli/platform.h"
#include "tools/cli/progress.h"

#ifndef TOLVI_VERSION
#define TOLVI_VERSION "unknown"
#endif

namespace tolvi::cli {

namespace {

constexpr const char* kProgram = "tolvipinyin";

bool ParseNumber(const std::string& text, long long low, long long high, long long& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  const auto [end, error] = std::from_chars(first, last, value);
  return error == std::errc() && end == last && !text.empty() && value >= low && value <= high;
}

}  // namespace

std::string UsageLine() { return "Usage: tolvipinyin [options] [FILE...]\n"; }

std::string HelpText() {
  return UsageLine() +
         "Converts Chinese text (UTF-8) from the FILEs, or from standard input when there\n"
         "is none or a FILE is '-', into Hanyu Pinyin on standard output.\n"
         "\n"
         "Options:\n"
         "  -l, --layout LAYOUT  readings (default): the Pinyin alone, sentences capitalised\n"
         "                       inline: the text with each word's Pinyin after it\n"
         "                       annotated: a line of Pinyin above each line of text\n"
         "  -f, --form FORM      word (default): a word's syllables written together\n"
         "                       syllable: every syllable by itself\n"
         "  -w, --width N        line width of the annotated layout, 11 to 32767 (default 75)\n"
         "  -d, --dict DIR       dictionary folder (Char.lib, BiChar.lib, TriChar.lib,\n"
         "                       QuadrChar.lib); default: $TOLVIPINYIN_DICT, else the shipped\n"
         "                       dictionary in <program folder>/../share/tolvipinyin, else\n"
         "                       the program's own folder\n"
         "  -j, --jobs N         convert with N workers (default: one per core); the output\n"
         "                       is the same for every N\n"
         "      --raw            read and write UTF-16LE unchanged, line breaks included\n"
         "                       (the engine's own input and output; its line break is CR LF)\n"
         "      --replace        write U+FFFD for undecodable input instead of failing\n"
         "  -q, --quiet          no progress line and no warnings\n"
         "      --progress       show the progress line even when standard error is not a\n"
         "                       terminal or the output goes to the terminal\n"
         "      --batch-size N   code units converted per batch (default 262144); the output\n"
         "                       does not depend on it\n"
         "  -h, --help           show this help\n"
         "  -V, --version        show the version\n"
         "\n"
         "Line breaks: output keeps the input's convention. The first line break decides:\n"
         "CR LF input gives CR LF output (a lone LF is then an ordinary character), LF input\n"
         "gives LF output (a CR is then an ordinary character); input without any line\n"
         "break is treated as LF input.\n"
         "\n"
         "A progress line (bytes done, rate, time left) appears on standard error when it\n"
         "is a terminal, the output is not, and the input size is known.\n"
         "\n"
         "Examples:\n"
         "  echo '我爱中国。' | tolvipinyin                  readings of one sentence\n"
         "  tolvipinyin -l inline -f syllable text.txt     each character, then its Pinyin\n"
         "  tolvipinyin -l annotated -w 40 text.txt > out  Pinyin above the text, 40 columns\n"
         "  tolvipinyin --raw < in.utf16 > out.utf16       exact engine input and output\n"
         "\n"
         "Exit codes:\n"
         "  0  success\n"
         "  1  an input could not be read or the output could not be written\n"
         "  2  unknown option or bad option value\n"
         "  3  the dictionary is missing or malformed\n"
         "  4  an input is not valid UTF-8 (with --raw: not whole UTF-16 units)\n"
         "On any failure the output written so far stays, and a message on standard error\n"
         "says that it is incomplete.\n";
}

std::optional<std::string> ParseOptions(const std::vector<std::string>& args, Options& options) {
  bool only_files = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (only_files || arg == "-" || arg.empty() || arg[0] != '-') {
      options.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      only_files = true;
      continue;
    }
    // Split into the option's name and an attached value, if any.
    std::string name;
    std::optional<std::string> attached;
    if (arg.rfind("--", 0) == 0) {
      const std::size_t equals = arg.find('=');
      name = arg.substr(0, equals);
      if (equals != std::string::npos) attached = arg.substr(equals + 1);
    } else {
      name = arg.substr(0, 2);
      if (arg.size() > 2) attached = arg.substr(2);
    }
    auto flag = [&](bool& target) -> std::optional<std::string> {
      if (attached) return "option '" + name + "' takes no value";
      target = true;
      return std::nullopt;
    };
    std::string value;
    auto take_value = [&]() -> bool {
      if (attached) {
        value = *attached;
        return true;
      }
      if (i + 1 >= args.size()) return false;
      value = args[++i];
      return true;
    };
    std::optional<std::string> error;
    if (name == "-h" || name == "--help") {
      error = flag(options.help);
    } else if (name == "-V" || name == "--version") {
      error = flag(options.version);
    } else if (name == "-q" || name == "--quiet") {
      error = flag(options.quiet);
    } else if (name == "--progress") {
      error = flag(options.progress);
    } else if (name == "--raw") {
      error = flag(options.raw);
    } else if (name == "--replace") {
      error = flag(options.replace);
    } else if (name == "-l" || name == "--layout" || name == "-f" || name == "--form" ||
               name == "-w" || name == "--width" || name == "-d" || name == "--dict" ||
               name == "-j" || name == "--jobs" || name == "--batch-size") {
      if (!take_value()) return "option '" + name + "' needs a value";
      long long number = 0;
      if (name == "-l" || name == "--layout") {
        if (value == "annotated") {
          options.flag1 = 0;
        } else if (value == "inline") {
          options.flag1 = 1;
        } else if (value == "readings") {
          options.flag1 = 2;
        } else {
          return "unknown layout '" + value + "' (use annotated, inline or readings)";
        }
      } else if (name == "-f" || name == "--form") {
        if (value == "word") {
          options.Flag0 = 0;
        } else if (value == "syllable") {
          options.Flag0 = 1;
        } else {
          return "unknown form '" + value + "' (use word or syllable)";
        }
      } else if (name == "-w" || name == "--width") {
        if (!ParseNumber(value, 11, 32767, number)) {
          return "line width '" + value + "' is not a number from 11 to 32767";
        }
        options.width = static_cast<std::int16_t>(number);
      } else if (name == "-d" || name == "--dict") {
        if (value.empty()) return "option '" + name + "' needs a folder";
        options.dictionary = value;
      } else if (name == "-j" || name == "--jobs") {
        if (!ParseNumber(value, 1, 1024, number)) {
          return "job count '" + value + "' is not a number from 1 to 1024";
        }
        options.jobs = static_cast<unsigned>(number);
      } else {
        if (!ParseNumber(value, 1, 1LL << 40, number)) {
          return "batch size '" + value + "' is not a positive number";
        }
        options.batch_units = static_cast<std::size_t>(number);
      }
    } else {
      return "unknown option '" + name + "'";
    }
    if (error) return error;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> FindDictionary(const Options& options,
                                                    const std::optional<std::string>& variable,
                                                    const std::filesystem::path& executable,
                                                    std::vector<std::filesystem::path>& searched) {
  if (options.dictionary) return PathFromUtf8(*options.dictionary);
  if (variable) return PathFromUtf8(*variable);
  const std::filesystem::path folder = executable.parent_path();
  for (const std::filesystem::path& candidate :
       {(folder / ".." / "share" / "tolvipinyin").lexically_normal(), folder}) {
    searched.push_back(candidate);
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate / "Char.lib", error)) return candidate;
  }
  return std::nullopt;
}

namespace {

class FileSource : public ByteSource {
 public:
  FileSource(std::FILE* file, std::string name) : file_(file), name_(std::move(name)) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    const std::size_t count = std::fread(buffer, 1, size, file_);
    if (count < size && std::ferror(file_)) {
      throw IoError(name_ + ": cannot read: " + std::strerror(errno));
    }
    return count;
  }

 private:
  std::FILE* file_;
  std::string name_;
};

class FileSink : public ByteSink {
 public:
  explicit FileSink(std::FILE* file) : file_(file) {}
  void Write(std::string_view bytes) override {
    if (bytes.empty()) return;
    const std::size_t count = std::fwrite(bytes.data(), 1, bytes.size(), file_);
    written_ += count;
    if (count < bytes.size()) {
      throw IoError(std::string("cannot write the output: ") + std::strerror(errno));
    }
  }
  std::uint64_t written() const { return written_; }

 private:
  std::FILE* file_;
  std::uint64_t written_ = 0;
};

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

class Runner {
 public:
  Runner(const Options& options, const Environment& env, FileSink& sink)
      : options_(options), env_(env), sink_(sink) {}

  void Error(const std::string& message) {
    std::fprintf(env_.err, "%s: %s\n", kProgram, message.c_str());
  }
  void Warn(const std::string& message) {
    if (!options_.quiet) std::fprintf(env_.err, "%s: warning: %s\n", kProgram, message.c_str());
  }

  // Says that the output stops early, when some of it was written.
  int Fail(int code, const std::string& message) {
    if (meter_) meter_->Finish();
    Error(message);
    std::fflush(env_.out);
    Error(sink_.written() > 0 ? "stopped; the output is incomplete"
                              : "stopped; nothing was written");
    return code;
  }

  int Convert(PinyinPool& pool) {
    const std::vector<std::string> inputs =
        options_.files.empty() ? std::vector<std::string>{"-"} : options_.files;
    StartProgress(inputs);
    StreamSettings settings;
    settings.convert.Flag0 = options_.Flag0;
    settings.convert.flag1 = options_.flag1;
    settings.convert.encoding = options_.raw ? Encoding::kUtf16Le : Encoding::kUtf8;
    settings.jobs = options_.jobs > 0 ? options_.jobs
                                      : std::max(1u, std::thread::hardware_concurrency());
    std::uint64_t done_before = 0;
    for (const std::string& input : inputs) {
      const bool is_stdin = input == "-";
      const std::string name = is_stdin ? "standard input" : input;
      std::unique_ptr<std::FILE, FileCloser> opened;
      std::FILE* file = env_.in;
      if (!is_stdin) {
        opened.reset(OpenForReading(input));
        if (!opened) return Fail(kExitFailure, input + ": cannot open: " + std::strerror(errno));
        file = opened.get();
      } else {
        SetBinaryMode(file);
      }
      FileSource source(file, name);
      ReaderOptions reader_options;
      reader_options.encoding = settings.convert.encoding;
      reader_options.replace = options_.replace;
      reader_options.batch_units = options_.batch_units;
      reader_options.name = name;
      BatchReader reader(source, reader_options);
      std::function<void(std::uint64_t)> progress;
      if (meter_) {
        progress = [&](std::uint64_t done) { meter_->Update(done_before + done); };
      }
      try {
        const StreamStats stats = ConvertStream(reader, sink_, pool, settings, progress);
        if (stats.unpaired > 0) {
          Warn(name + ": " + std::to_string(stats.unpaired) +
               " unpaired UTF-16 surrogates in the result (the engine treats each half of a "
               "character beyond U+FFFF as a character) were written as U+FFFD");
        }
      } catch (const InputError& error) {
        return Fail(kExitInput, error.what());
      } catch (const IoError& error) {
        return Fail(kExitFailure, error.what());
      } catch (const DictionaryError& error) {
        return Fail(kExitDictionary, std::string("dictionary: ") + error.what());
      } catch (const std::bad_alloc&) {
        return Fail(kExitFailure, name + ": out of memory");
      } catch (const std::exception& error) {
        return Fail(kExitFailure, name + ": " + error.what());
      }
      if (reader.replacements() > 0) {
        Warn(name + ": replaced " + std::to_string(reader.replacements()) +
             " undecodable sequences with U+FFFD (the first at byte offset " +
             std::to_string(reader.first_replacement_offset()) + ")");
      }
      done_before += reader.bytes_read();
    }
    if (meter_) meter_->Finish();
    if (std::fflush(env_.out) != 0 || std::ferror(env_.out)) {
      return Fail(kExitFailure, std::string("cannot write the output: ") + std::strerror(errno));
    }
    return kExitOk;
  }

 private:
  void StartProgress(const std::vector<std::string>& inputs) {
    if (options_.quiet) return;
    std::optional<std::uint64_t> total = 0;
    for (const std::string& input : inputs) {
      std::optional<std::uint64_t> size;
      if (input == "-") {
        size = RegularFileSize(env_.in);
      } else {
        std::error_code error;
        const std::filesystem::path path = PathFromUtf8(input);
        if (std::filesystem::is_regular_file(path, error)) {
          const std::uintmax_t bytes = std::filesystem::file_size(path, error);
          if (!error) size = bytes;
        }
      }
      if (!size) {
        total.reset();
        break;
      }
      *total += *size;
    }
    const bool automatic = env_.err_is_terminal && !env_.out_is_terminal && total.has_value();
    if (options_.progress || automatic) meter_.emplace(env_.err, total);
  }

  const Options& options_;
  const Environment& env_;
  FileSink& sink_;
  std::optional<ProgressMeter> meter_;
};

}  // namespace

int Run(const std::vector<std::string>& args, const Environment& env) {
  Options options;
  if (const auto error = ParseOptions(args, options)) {
    std::fprintf(env.err, "%s: %s\n%sTry 'tolvipinyin --help' for more information.\n", kProgram,
                 error->c_str(), UsageLine().c_str());
    return kExitUsage;
  }
  if (options.help) {
    std::fputs(HelpText().c_str(), env.out);
    return std::fflush(env.out) == 0 ? kExitOk : kExitFailure;
  }
  if (options.version) {
    std::fprintf(env.out, "tolvipinyin %s\n", TOLVI_VERSION);
    return std::fflush(env.out) == 0 ? kExitOk : kExitFailure;
  }
  std::vector<std::filesystem::path> searched;
  const std::optional<std::filesystem::path> folder =
      FindDictionary(options, env.dict_variable, env.executable, searched);
  if (!folder) {
    std::string places;
    for (const auto& place : searched) places += "\n  " + place.string();
    std::fprintf(env.err,
                 "%s: no dictionary found; looked for Char.lib in:%s\n"
                 "Name the dictionary folder with --dict DIR or %s.\n",
                 kProgram, places.c_str(), kDictionaryVariable);
    return kExitDictionary;
  }
  SetBinaryMode(env.out);
  FileSink sink(env.out);
  Runner runner(options, env, sink);
  std::optional<PinyinPool> pool;
  try {
    pool.emplace(*folder, options.width);
  } catch (const DictionaryError& error) {
    runner.Error(std::string("dictionary: ") + error.what());
    return kExitDictionary;
  } catch (const std::bad_alloc&) {
    runner.Error("out of memory while loading the dictionary");
    return kExitFailure;
  } catch (const std::exception& error) {
    runner.Error(std::string("dictionary: ") + error.what());
    return kExitDictionary;
  }
  return runner.Convert(*pool);
}

}  // namespace tolvi::cli
