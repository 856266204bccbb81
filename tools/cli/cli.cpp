#include "tools/cli/cli.h"

#include <algorithm>
#include <cerrno>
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
#include "tools/words/user_words.h"

#ifndef TOLVI_VERSION
#define TOLVI_VERSION "unknown"
#endif

namespace tolvi::cli {

namespace {

constexpr const char* kProgram = "tolvipinyin";

}  // namespace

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
  std::vector<std::filesystem::path> word_lists;
  for (const std::string& list : options.word_lists) word_lists.push_back(PathFromUtf8(list));
  try {
    if (word_lists.empty()) {
      pool.emplace(*folder, options.width);
    } else {
      pool.emplace(*folder, options.width, words::ReadLayeredDictionary(*folder, word_lists));
    }
  } catch (const DictionaryError& error) {
    const bool in_list =
        std::find(word_lists.begin(), word_lists.end(), error.file()) != word_lists.end();
    runner.Error(std::string(in_list ? "word list: " : "dictionary: ") + error.what());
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
