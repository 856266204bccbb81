// The conversion of one input stream with one or more workers.
//
// Each worker holds a Pinyin instance of its own for as long as it runs (an
// instance serves one call at a time; the command's instances all read one
// table, loaded and prepared once for the run's selector pair: see
// PinyinPool), takes whole batches from a queue and converts them; the
// calling thread reads the batches and writes the results strictly in input
// order, so the output is the same for any number of workers. At most a
// fixed number of batches (twice the workers, plus one) are read but not
// yet written, which keeps memory flat however long the input is.

#ifndef TOLVI_TOOLS_CLI_PIPELINE_H_
#define TOLVI_TOOLS_CLI_PIPELINE_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include <tolvi/pinyin.h>

#include "component/shared_table.h"
#include "tools/cli/batches.h"
#include "tools/cli/line_cuts.h"

namespace tolvi::cli {

using toolbox::ByteSink;

// The one selector pair a run converts with.
struct SelectorPair {
  std::uint8_t Flag0 = 0;
  std::uint8_t flag1 = 2;
};

// Pinyin instances for the workers, loaded from one folder (or from the
// files of that folder with user word lists layered over them, read once)
// on first need and kept for reuse across inputs. Thread-safe.
class PinyinPool {
 public:
  // Loads the first instance now, so that a dictionary fault shows before
  // any input is read. Throws DictionaryError. With `shared`, the table is
  // loaded once and prepared for that pair alone, and every instance reads
  // it (component/shared_table.h): a further worker's instance costs
  // nothing; the table comes from the folder's table image when that is
  // fresh (tools/image/table_image.h). Without it each instance loads a
  // table of its own.
  PinyinPool(std::filesystem::path folder, std::int16_t char_num,
             std::optional<DictionaryFiles> layered = std::nullopt,
             std::optional<SelectorPair> shared = std::nullopt);

  // An idle instance, or a new one (which may throw DictionaryError or
  // std::bad_alloc).
  std::unique_ptr<Pinyin> Acquire();
  void Release(std::unique_ptr<Pinyin> pinyin);

  // Where lines of the layout (Flag0, flag1) may be cut (line_cuts.h), from
  // the same dictionary files the instances load; nothing when the layout's
  // lines cannot be cut. Throws DictionaryError.
  std::optional<LineCuts> LineCutsFor(std::uint8_t Flag0, std::uint8_t flag1);

  // The table every instance reads, or nullptr for a pool made without
  // `shared`.
  const SharedTable* Shared() const { return shared_ ? &*shared_ : nullptr; }

  // The UTF-8 forms of the shared table's outputs (utf8_layout.h) once
  // MakeDirectUtf8 has made them; nullptr before. Thread-safe, never waits.
  const Utf8Layout* DirectUtf8() const { return utf8_ready_.load(std::memory_order_acquire); }
  // Makes them, unless made already (a call on another thread meanwhile
  // waits for this one), and returns DirectUtf8(): nullptr for a pool
  // without a shared table or whose pair is not a readings or inline
  // layout. Throws std::bad_alloc.
  const Utf8Layout* MakeDirectUtf8();

 private:
  std::filesystem::path folder_;
  std::int16_t char_num_;
  std::optional<DictionaryFiles> layered_;
  std::optional<SharedTable> shared_;
  bool from_image_ = false;  // shared_ was made from the folder's table image
  std::mutex mutex_;
  std::vector<std::unique_ptr<Pinyin>> idle_;
  std::mutex utf8_mutex_;  // held while the UTF-8 forms are made
  std::unique_ptr<Utf8Layout> utf8_;
  std::atomic<const Utf8Layout*> utf8_ready_{nullptr};
};

// Converts one batch; ConvertBatch unless a test puts another in its place.
using BatchConverter = std::function<std::string(Pinyin& pinyin, Batch& batch,
                                                 const ConvertSettings& settings,
                                                 std::size_t* unpaired)>;

struct StreamSettings {
  ConvertSettings convert;
  // Workers, at least 1; with 1 everything runs on the calling thread.
  unsigned jobs = 1;
  // Empty: ConvertBatch.
  BatchConverter convert_batch;
};

struct StreamStats {
  std::size_t batches = 0;
  std::size_t unpaired = 0;  // unpaired surrogates written as U+FFFD
  unsigned workers = 0;      // workers that were started
};

// Converts all of `reader` into `sink`. `progress`, when set, is called on
// the calling thread with the count of input bytes read so far. On a
// failure (InputError, IoError, DictionaryError, std::bad_alloc) every
// result before the failing batch has been written, for any number of
// workers, and the failure is thrown again to the caller. When several
// batches fail, the earliest one's failure is thrown.
StreamStats ConvertStream(BatchReader& reader, ByteSink& sink, PinyinPool& pool,
                          const StreamSettings& settings,
                          const std::function<void(std::uint64_t)>& progress);

}  // namespace tolvi::cli

#endif  // TOLVI_TOOLS_CLI_PIPELINE_H_
