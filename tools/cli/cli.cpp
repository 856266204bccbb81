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
#include "tools/cli/ruby.h"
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
  std::vector<std::filesystem::path> candidates = toolbox::ShippedDictionaryPlaces(executable);
  candidates.push_back(executable.parent_path());
  for (const std::filesystem::path& candidate : candidates) {
    searched.push_back(candidate);
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate / "Char.lib", error)) return candidate;
  }
  return std::nullopt;
}

namespace {

class FileSink : public ByteSink {
 public:
  explicit FileSink(std::FILE* file) : file_(file) {}
  void Write(std::string_view bytes) override {
    if (bytes.empty()) return;
    // The stream is unbuffered (Run sets it so), so the count is what
    // reached the file, and "nothing was written" can be told truly.
    const std::size_t count = std::fwrite(bytes.data(), 1, bytes.size(), file_);
    written_ += count;
    if (count < bytes.size()) {
      throw IoError(std::string("cannot write the output: ") + std::strerror(errno));
    }
    if (!bytes.empty()) last_byte_ = bytes.back();
  }
  std::uint64_t written() const { return written_; }
  // The last byte written, or 0 before any.
  char last_byte() const { return last_byte_; }

 private:
  std::FILE* file_;
  std::uint64_t written_ = 0;
  char last_byte_ = 0;
};

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// What ended a run: the exit code and the message for the user.
struct Failure {
  int code;
  std::string message;
};

// The one mapping from an exception to an exit code. `context` names what
// was under way (an input, the dictionary) for faults whose own message
// does not; a dictionary fault in one of the `word_lists` is said to be in
// a word list.
Failure Classify(const std::exception_ptr& error, const std::string& context,
                 const std::vector<std::filesystem::path>& word_lists = {}) {
  try {
    std::rethrow_exception(error);
  } catch (const InputError& fault) {
    return {kExitInput, fault.what()};
  } catch (const IoError& fault) {
    return {kExitFailure, fault.what()};
  } catch (const DictionaryError& fault) {
    const bool in_list =
        std::find(word_lists.begin(), word_lists.end(), fault.file()) != word_lists.end();
    return {kExitDictionary, std::string(in_list ? "word list: " : "dictionary: ") + fault.what()};
  } catch (const std::bad_alloc&) {
    return {kExitFailure, context + ": out of memory"};
  } catch (const std::exception& fault) {
    return {kExitFailure, context + ": " + fault.what()};
  } catch (...) {
    return {kExitFailure, context + ": unknown failure"};
  }
}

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

  // Reports what stopped the run, and whether any output was written.
  int Fail(const Failure& failure) {
    if (meter_) meter_->Finish();
    Error(failure.message);
    std::fflush(env_.out);
    Error(sink_.written() > 0 ? "stopped; the output is incomplete"
                              : "stopped; nothing was written");
    return failure.code;
  }

  // Converts every input in turn; each is a text of its own. `ruby`, for
  // the ruby layout, writes the batches instead of the pool's instances.
  int ConvertAll(PinyinPool& pool, const RubyWriter* ruby) {
    const std::vector<std::string> inputs =
        options_.files.empty() ? std::vector<std::string>{"-"} : options_.files;
    StartProgress(inputs);
    StreamSettings settings = Settings();
    settings.convert.ruby = ruby;
    if (LinesMayBeCut(settings.convert)) {
      try {
        cuts_ = pool.LineCutsFor(settings.convert.Flag0, settings.convert.flag1);
      } catch (...) {
        return Fail(Classify(std::current_exception(), "loading the dictionary"));
      }
    }
    if (options_.page) {
      std::string title;
      for (const std::string& input : inputs) title += (title.empty() ? "" : " ") + input;
      if (auto failure = WritePagePart(RubyPageStart(title == "-" ? kProgram : title))) {
        return Fail(*failure);
      }
    }
    for (const std::string& input : inputs) {
      if (auto failure = ConvertInput(input, pool, settings, inputs.size() > 1)) {
        return Fail(*failure);
      }
    }
    if (options_.page) {
      if (auto failure = WritePagePart(RubyPageEnd())) return Fail(*failure);
    }
    if (meter_) meter_->Finish();
    if (std::fflush(env_.out) != 0 || std::ferror(env_.out)) {
      return Fail({kExitFailure, std::string("cannot write the output: ") + std::strerror(errno)});
    }
    return kExitOk;
  }

 private:
  std::optional<Failure> WritePagePart(const std::string& html) {
    try {
      sink_.Write(html);
    } catch (...) {
      return Classify(std::current_exception(), "writing the page");
    }
    return std::nullopt;
  }

  StreamSettings Settings() const {
    StreamSettings settings;
    settings.convert.Flag0 = options_.Flag0;
    // The ruby writer works on the inline layout's preparation.
    settings.convert.flag1 = options_.flag1 == kRubyLayout ? 1 : options_.flag1;
    settings.convert.prose = options_.prose;
    settings.convert.encoding = options_.raw ? Encoding::kUtf16Le : Encoding::kUtf8;
    settings.jobs = options_.jobs > 0 ? options_.jobs
                                      : std::max(1u, std::thread::hardware_concurrency());
    return settings;
  }

  // Converts one input. With `several` inputs, an output that does not end
  // with a line break gets one, so that the next input's output starts on a
  // line of its own.
  std::optional<Failure> ConvertInput(const std::string& input, PinyinPool& pool,
                                      const StreamSettings& settings, bool several) {
    const bool is_stdin = input == "-";
    const std::string name = is_stdin ? "standard input" : input;
    std::unique_ptr<std::FILE, FileCloser> opened;
    std::FILE* file = env_.in;
    if (!is_stdin) {
      opened.reset(OpenForReading(input));
      if (!opened) return Failure{kExitFailure, input + ": cannot open: " + std::strerror(errno)};
      file = opened.get();
    } else {
      SetBinaryMode(file);
    }
    FileSource source(file, name);
    BatchReader reader(source, ReaderSettings(settings, name));
    std::function<void(std::uint64_t)> progress;
    if (meter_) progress = [&](std::uint64_t done) { meter_->Update(done_before_ + done); };
    const std::uint64_t written_before = sink_.written();
    try {
      const StreamStats stats = ConvertStream(reader, sink_, pool, settings, progress);
      if (several && !options_.raw && sink_.written() > written_before &&
          sink_.last_byte() != '\n') {
        sink_.Write(reader.line_breaks() == LineBreaks::kCrLf ? "\r\n" : "\n");
      }
      WarnAbout(name, stats, reader);
    } catch (...) {
      return Classify(std::current_exception(), name);
    }
    done_before_ += reader.bytes_read();
    return std::nullopt;
  }

  ReaderOptions ReaderSettings(const StreamSettings& settings, const std::string& name) const {
    ReaderOptions reader_options;
    reader_options.encoding = settings.convert.encoding;
    reader_options.replace = options_.replace;
    reader_options.batch_units = options_.batch_units;
    reader_options.max_line_units = options_.max_line_units;
    reader_options.cuts = cuts_ ? &*cuts_ : nullptr;
    reader_options.whole_line_layout = WholeLineLayout(settings.convert);
    reader_options.name = name;
    return reader_options;
  }

  void WarnAbout(const std::string& name, const StreamStats& stats, const BatchReader& reader) {
    if (stats.unpaired > 0) {
      Warn(name + ": " + std::to_string(stats.unpaired) +
           (stats.unpaired == 1 ? " unpaired UTF-16 surrogate" : " unpaired UTF-16 surrogates") +
           " in the result (the engine treats each half of a "
           "character beyond U+FFFF as a character) were written as U+FFFD");
    }
    if (reader.replacements() > 0) {
      const std::uint64_t count = reader.replacements();
      Warn(name + ": replaced " + std::to_string(count) +
           (count == 1 ? " undecodable sequence with U+FFFD (at byte offset "
                       : " undecodable sequences with U+FFFD (the first at byte offset ") +
           std::to_string(reader.first_replacement_offset()) + ")");
    }
  }

  void StartProgress(const std::vector<std::string>& inputs) {
    if (options_.quiet) return;
    std::optional<std::uint64_t> total = 0;
    for (const std::string& input : inputs) {
      const std::optional<std::uint64_t> size = InputSize(input);
      if (!size) {
        total.reset();
        break;
      }
      *total += *size;
    }
    const bool automatic = env_.err_is_terminal && !env_.out_is_terminal && total.has_value();
    if (options_.progress || automatic) meter_.emplace(env_.err, total, env_.err_columns);
  }

  std::optional<std::uint64_t> InputSize(const std::string& input) const {
    if (input == "-") return RegularFileSize(env_.in);
    std::error_code error;
    const std::filesystem::path path = PathFromUtf8(input);
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    const std::uintmax_t bytes = std::filesystem::file_size(path, error);
    if (error) return std::nullopt;
    return bytes;
  }

  const Options& options_;
  const Environment& env_;
  FileSink& sink_;
  std::optional<ProgressMeter> meter_;
  std::optional<LineCuts> cuts_;  // where long lines may be cut
  std::uint64_t done_before_ = 0;  // input bytes of the inputs before this one
};

int ReportNoDictionary(const Environment& env, const std::vector<std::filesystem::path>& searched) {
  std::string places;
  for (const auto& place : searched) places += "\n  " + place.string();
  std::fprintf(env.err,
               "%s: no dictionary found; looked for Char.lib in:%s\n"
               "Name the dictionary folder with --dict DIR or %s.\n",
               kProgram, places.c_str(), kDictionaryVariable);
  return kExitDictionary;
}

// The input or word list that is the same file as `output`, if one is:
// opening the output would empty it before it is read.
std::optional<std::string> InputThatIsTheOutput(const Options& options, const std::string& output) {
  const std::filesystem::path target = PathFromUtf8(output);
  std::error_code error;
  if (!std::filesystem::exists(target, error)) return std::nullopt;
  std::vector<std::string> inputs = options.files;
  inputs.insert(inputs.end(), options.word_lists.begin(), options.word_lists.end());
  for (const std::string& input : inputs) {
    if (input == "-") continue;
    if (std::filesystem::equivalent(PathFromUtf8(input), target, error)) return input;
  }
  return std::nullopt;
}

}  // namespace

int Run(const std::vector<std::string>& args, const Environment& env) {
  // Unbuffered: every write reaches the file or fails at once, so a failure
  // is seen where it happens and the count of bytes written is true.
  std::setvbuf(env.out, nullptr, _IONBF, 0);
  Options options;
  if (const auto error = ParseOptions(args, options)) {
    std::fprintf(env.err, "%s: %s\n%sTry 'tolvipinyin --help' for more information.\n", kProgram,
                 error->c_str(), UsageLine().c_str());
    return kExitUsage;
  }
  if (options.help || options.version) {
    const std::string text =
        options.help ? HelpText() : std::string("tolvipinyin ") + TOLVI_VERSION + "\n";
    const bool written = std::fputs(text.c_str(), env.out) >= 0 && std::fflush(env.out) == 0;
    if (!written) std::fprintf(env.err, "%s: cannot write the output: %s\n", kProgram, std::strerror(errno));
    return written ? kExitOk : kExitFailure;
  }
  std::vector<std::filesystem::path> searched;
  std::optional<std::filesystem::path> folder =
      FindDictionary(options, env.dict_variable, env.executable, searched);
  if (!folder) return ReportNoDictionary(env, searched);
  if (!options.dictionary && options.notation != 0) {
    // A notation is a dictionary folder of its own beside the shipped one.
    *folder /= NotationOptionName(options.notation);
    std::error_code error;
    if (!std::filesystem::is_regular_file(*folder / "Char.lib", error)) {
      std::fprintf(env.err,
                   "%s: dictionary: the %s notation folder %s is missing or holds no Char.lib "
                   "(the build writes it with tolvi-dict notation)\n",
                   kProgram, NotationOptionName(options.notation), folder->string().c_str());
      return kExitDictionary;
    }
  }
  if (options.dictionary && options.notation != 0 && !options.quiet) {
    const std::string name = NotationOptionName(options.notation);
    std::fprintf(env.err,
                 "%s: warning: -n %s is ignored with --dict, which names the folder to use as it "
                 "is (a notation folder inside it would be --dict %s/%s)\n",
                 kProgram, name.c_str(), options.dictionary->c_str(), name.c_str());
  }
  if (options.output) {
    if (const std::optional<std::string> input = InputThatIsTheOutput(options, *options.output)) {
      std::fprintf(env.err,
                   "%s: the output file %s is also the input %s; writing it would empty the "
                   "input first\n",
                   kProgram, options.output->c_str(), input->c_str());
      return kExitUsage;
    }
  }
  std::optional<PinyinPool> pool;
  std::optional<RubyWriter> ruby;
  std::vector<std::filesystem::path> word_lists;
  for (const std::string& list : options.word_lists) word_lists.push_back(PathFromUtf8(list));
  // Every worker reads one table prepared for the run's pair alone; for
  // ruby that is the inline layout's preparation, and the ruby writer reads
  // the same table.
  const SelectorPair pair{options.Flag0, options.flag1 == kRubyLayout ? std::uint8_t{1}
                                                                       : options.flag1};
  try {
    if (word_lists.empty()) {
      pool.emplace(*folder, options.width, std::nullopt, pair);
    } else {
      // A notation folder holds its syllables in that notation; the lists'
      // are rewritten to match.
      std::optional<dict::Notation> notation;
      if (!options.dictionary && options.notation != 0) {
        notation = dict::kNotations.at(options.notation - 1u);
      }
      DictionaryFiles layered = words::ReadLayeredDictionary(*folder, word_lists, notation);
      pool.emplace(*folder, options.width, std::move(layered), pair);
    }
    if (options.flag1 == kRubyLayout) ruby.emplace(*pool->Shared());
  } catch (...) {
    Failure failure = Classify(std::current_exception(), "loading the dictionary", word_lists);
    // A folder the user did not name on this command line is easily
    // forgotten: say where it came from.
    if (failure.code == kExitDictionary && !options.dictionary && env.dict_variable &&
        failure.message.rfind("dictionary: ", 0) == 0) {
      failure.message += std::string(" (the folder named by ") + kDictionaryVariable + ")";
    }
    std::fprintf(env.err, "%s: %s\n", kProgram, failure.message.c_str());
    return failure.code;
  }
  // -o FILE: the output goes to that file instead of standard output. It is
  // opened once the dictionary has loaded, so a faulty dictionary leaves an
  // earlier file of that name as it was.
  Environment run_env = env;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> output_file(nullptr, &std::fclose);
  if (options.output) {
    output_file.reset(OpenForWriting(*options.output));
    if (!output_file) {
      std::fprintf(env.err, "%s: %s: cannot create the output file: %s\n", kProgram,
                   options.output->c_str(), std::strerror(errno));
      return kExitFailure;
    }
    std::setvbuf(output_file.get(), nullptr, _IONBF, 0);
    run_env.out = output_file.get();
    run_env.out_is_terminal = IsTerminal(run_env.out);
  }
  SetBinaryMode(run_env.out);
  FileSink sink(run_env.out);
  Runner runner(options, run_env, sink);
  const int code = runner.ConvertAll(*pool, ruby ? &*ruby : nullptr);
  if (output_file && std::fclose(output_file.release()) != 0 && code == kExitOk) {
    // Every write went straight to the file; closing it can still fail on
    // some file systems, and then what it holds is not known.
    runner.Error(*options.output + ": cannot close the output file: " + std::strerror(errno) +
                 "; it may be incomplete");
    return kExitFailure;
  }
  return code;
}

}  // namespace tolvi::cli
