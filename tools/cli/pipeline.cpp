#include "tools/cli/pipeline.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "tools/image/table_image.h"

namespace tolvi::cli {

PinyinPool::PinyinPool(std::filesystem::path folder, std::int16_t char_num,
                       std::optional<DictionaryFiles> layered,
                       std::optional<SelectorPair> shared)
    : folder_(std::move(folder)), char_num_(char_num), layered_(std::move(layered)) {
  if (shared) {
    if (layered_) {
      shared_.emplace(*layered_, shared->Flag0, shared->flag1);
    } else if (image::ImageTable image =
                   image::LoadTableImageFor(folder_, shared->Flag0, shared->flag1);
               image.table) {
      // The folder's table image, made from its files as they are now, spares
      // parsing them (and, for its prepared pair, preparing the table);
      // without one the files are read as the library does.
      if (image.prepared) {
        shared_.emplace(std::move(image.table), shared->Flag0, shared->flag1,
                        SharedTable::Prepared{});
      } else {
        shared_.emplace(std::move(image.table), shared->Flag0, shared->flag1);
      }
      from_image_ = true;
    } else {
      shared_.emplace(folder_, shared->Flag0, shared->flag1);
    }
  }
  Release(Acquire());
}

std::unique_ptr<Pinyin> PinyinPool::Acquire() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!idle_.empty()) {
      std::unique_ptr<Pinyin> pinyin = std::move(idle_.back());
      idle_.pop_back();
      return pinyin;
    }
  }
  auto pinyin = shared_    ? shared_->MakePinyin()
                : layered_ ? std::make_unique<Pinyin>(*layered_)
                           : std::make_unique<Pinyin>(folder_);
  pinyin->CharNum(char_num_);
  return pinyin;
}

void PinyinPool::Release(std::unique_ptr<Pinyin> pinyin) {
  std::lock_guard<std::mutex> lock(mutex_);
  idle_.push_back(std::move(pinyin));
}

std::optional<LineCuts> PinyinPool::LineCutsFor(std::uint8_t Flag0, std::uint8_t flag1) {
  LineCuts cuts = from_image_ ? LineCuts::FromTable(*shared_->Table())
                  : layered_  ? LineCuts::FromWordFiles({layered_->bytes[1], layered_->bytes[2],
                                                      layered_->bytes[3]})
                              : LineCuts::FromFolder(folder_);
  if (flag1 != 2) return cuts;
  std::unique_ptr<Pinyin> pinyin = Acquire();
  const bool works = cuts.ContextWorks(*pinyin, Flag0);
  Release(std::move(pinyin));
  if (!works) return std::nullopt;
  return cuts;
}

const Utf8Layout* PinyinPool::MakeDirectUtf8() {
  std::lock_guard<std::mutex> lock(utf8_mutex_);
  if (!utf8_ && shared_ && (shared_->flag1() == 1 || shared_->flag1() == 2)) {
    utf8_ = std::make_unique<Utf8Layout>(*shared_->Table());
    utf8_ready_.store(utf8_.get(), std::memory_order_release);
  }
  return utf8_.get();
}

namespace {

// Making the UTF-8 forms of the outputs (utf8_layout.h) takes about as long
// as encoding this many units of result saves, so they are made for an
// input whose first batch is at least that long.
constexpr std::size_t kDirectUtf8AfterUnits = std::size_t{1} << 18;

// Whether the input whose first batch is `first` should be written straight
// as UTF-8 and the pool has not made the forms for it yet.
bool ShouldMakeDirectUtf8(const StreamSettings& settings, const PinyinPool& pool,
                          const Batch& first) {
  return MayWriteUtf8Directly(settings.convert) && pool.DirectUtf8() == nullptr &&
         (!first.last || first.text.size() >= kDirectUtf8AfterUnits);
}

// Converts `batch` as `settings` say, written straight as UTF-8 by `utf8`
// when it is set (ConvertBatch takes it only for its own pair).
std::string ConvertOne(const StreamSettings& settings, const Utf8Layout* utf8, Pinyin& pinyin,
                       Batch& batch, std::size_t* unpaired, bool* capital_after) {
  ConvertSettings convert = settings.convert;
  if (convert.utf8 == nullptr) convert.utf8 = utf8;
  if (settings.convert_batch) return settings.convert_batch(pinyin, batch, convert, unpaired);
  return ConvertBatch(pinyin, batch, convert, unpaired, capital_after);
}

StreamStats ConvertOnThisThread(BatchReader& reader, ByteSink& sink, PinyinPool& pool,
                                const StreamSettings& settings,
                                const std::function<void(std::uint64_t)>& progress) {
  StreamStats stats;
  stats.workers = 1;
  std::unique_ptr<Pinyin> pinyin = pool.Acquire();
  Batch batch;
  bool capital = false;  // the state a cut line's next piece starts in
  try {
    while (reader.Next(batch)) {
      if (progress) progress(reader.bytes_read());
      if (stats.batches == 0 && ShouldMakeDirectUtf8(settings, pool, batch)) pool.MakeDirectUtf8();
      batch.capital_pending = capital;
      sink.Write(
          ConvertOne(settings, pool.DirectUtf8(), *pinyin, batch, &stats.unpaired, &capital));
      ++stats.batches;
    }
  } catch (...) {
    pool.Release(std::move(pinyin));
    throw;
  }
  pool.Release(std::move(pinyin));
  return stats;
}

// What a worker made of a batch: its bytes and the capital state after it,
// or the batch itself when it has to be converted in order (deferred), or
// the failure that stopped it.
struct Outcome {
  std::string bytes;
  bool capital_after = false;
  std::optional<Batch> deferred;
  std::exception_ptr failure;
};

// The outcomes of batches that finish in any order, handed out in input
// order. Thread-safe.
class OrderedResults {
 public:
  void Put(std::uint64_t index, Outcome outcome, std::size_t unpaired) {
    std::lock_guard<std::mutex> lock(mutex_);
    done_.emplace(index, std::move(outcome));
    unpaired_ += unpaired;
    ready_.notify_all();
  }

  void Fail(std::uint64_t index, std::exception_ptr failure) {
    Outcome outcome;
    outcome.failure = std::move(failure);
    std::lock_guard<std::mutex> lock(mutex_);
    done_.emplace(index, std::move(outcome));
    first_failure_ = std::min(first_failure_, index);
    ready_.notify_all();
  }

  void AddUnpaired(std::size_t unpaired) {
    std::lock_guard<std::mutex> lock(mutex_);
    unpaired_ += unpaired;
  }

  // Whether batch `index` is done.
  bool Ready(std::uint64_t index) {
    std::lock_guard<std::mutex> lock(mutex_);
    return done_.count(index) > 0;
  }

  // Waits until batch `index` is done and returns its outcome, or throws
  // the failure that stopped it.
  Outcome Take(std::uint64_t index) {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [&] { return done_.count(index) > 0; });
    auto found = done_.find(index);
    Outcome outcome = std::move(found->second);
    done_.erase(found);
    if (outcome.failure) std::rethrow_exception(outcome.failure);
    return outcome;
  }

  // Batches after the first failed one need not be converted: their output
  // is never written.
  bool Needed(std::uint64_t index) {
    std::lock_guard<std::mutex> lock(mutex_);
    return index < first_failure_;
  }

  std::size_t unpaired() {
    std::lock_guard<std::mutex> lock(mutex_);
    return unpaired_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::map<std::uint64_t, Outcome> done_;
  std::uint64_t first_failure_ = UINT64_MAX;
  std::size_t unpaired_ = 0;
};

// Batches waiting for a worker, in input order; it also counts the workers
// free to take one, so that a new worker is started only when needed.
// Thread-safe.
class WorkQueue {
 public:
  void Push(std::uint64_t index, Batch batch) {
    std::lock_guard<std::mutex> lock(mutex_);
    items_.emplace_back(index, std::move(batch));
    changed_.notify_one();
  }

  // Whether more batches wait than workers are free for them.
  bool NeedsWorker() {
    std::lock_guard<std::mutex> lock(mutex_);
    return items_.size() > free_;
  }

  // Counts a worker about to start as free.
  void AddWorker() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++free_;
  }

  // Called by a free worker: waits for the next batch; false once the
  // queue is closed and holds none.
  bool Pop(std::uint64_t& index, Batch& batch) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return closed_ || !items_.empty(); });
    if (items_.empty()) return false;
    index = items_.front().first;
    batch = std::move(items_.front().second);
    items_.pop_front();
    --free_;
    return true;
  }

  // Called by a worker when it has finished the batch it took.
  void Done() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++free_;
  }

  // No more batches come; with `discard`, those still waiting are dropped.
  void Close(bool discard) {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    if (discard) items_.clear();
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<std::uint64_t, Batch>> items_;
  std::size_t free_ = 0;
  bool closed_ = false;
};

// A worker: converts batches from the queue with an instance of its own
// until the queue is closed. A worker whose instance cannot be loaded
// reports that as the outcome of each batch it takes.
void Work(WorkQueue& queue, OrderedResults& results, PinyinPool& pool,
          const StreamSettings& settings) {
  std::unique_ptr<Pinyin> pinyin;
  std::exception_ptr load_failure;
  try {
    pinyin = pool.Acquire();
  } catch (...) {
    load_failure = std::current_exception();
  }
  std::uint64_t index = 0;
  Batch batch;
  while (queue.Pop(index, batch)) {
    if (!results.Needed(index)) {
      // Later than a failed batch: never written.
    } else if (NeedsTheBatchBefore(batch, settings.convert)) {
      Outcome outcome;
      outcome.deferred = std::move(batch);
      results.Put(index, std::move(outcome), 0);
    } else if (load_failure) {
      results.Fail(index, load_failure);
    } else {
      try {
        std::size_t unpaired = 0;
        Outcome outcome;
        outcome.bytes = ConvertOne(settings, pool.DirectUtf8(), *pinyin, batch, &unpaired,
                                   &outcome.capital_after);
        results.Put(index, std::move(outcome), unpaired);
      } catch (...) {
        results.Fail(index, std::current_exception());
      }
    }
    queue.Done();
  }
  if (pinyin) pool.Release(std::move(pinyin));
}

// The calling thread's side of a parallel conversion: reads batches into
// the queue, starts workers as batches wait, and writes the outcomes in
// input order. At most `limit` batches are read and not yet written.
class ParallelStream {
 public:
  ParallelStream(BatchReader& reader, ByteSink& sink, PinyinPool& pool,
                 const StreamSettings& settings)
      : reader_(reader),
        sink_(sink),
        pool_(pool),
        settings_(settings),
        limit_(2 * std::uint64_t{settings.jobs} + 1) {}

  StreamStats Run(const std::function<void(std::uint64_t)>& progress) {
    std::exception_ptr failure;
    try {
      ReadAndWrite(progress);
    } catch (...) {
      failure = std::current_exception();
    }
    queue_.Close(failure != nullptr);
    for (std::thread& worker : workers_) worker.join();
    if (maker_.joinable()) maker_.join();
    if (own_) pool_.Release(std::move(own_));
    if (failure) std::rethrow_exception(failure);
    StreamStats stats;
    stats.batches = static_cast<std::size_t>(written_);
    stats.unpaired = results_.unpaired();
    stats.workers = static_cast<unsigned>(workers_.size());
    return stats;
  }

 private:
  // Throws the first failure, after writing every batch before it.
  void ReadAndWrite(const std::function<void(std::uint64_t)>& progress) {
    Batch batch;
    while (true) {
      while (submitted_ - written_ >= limit_) WriteNext();
      while (written_ < submitted_ && results_.Ready(written_)) WriteNext();
      bool more = false;
      try {
        more = reader_.Next(batch);
      } catch (...) {
        // A read failure takes the place of the next batch, so that the
        // batches before it are still written.
        results_.Fail(submitted_++, std::current_exception());
        break;
      }
      if (!more) break;
      if (progress) progress(reader_.bytes_read());
      Submit(std::move(batch));
      batch = Batch{};
    }
    while (written_ < submitted_) WriteNext();
  }

  void Submit(Batch batch) {
    if (submitted_ == 0 && ShouldMakeDirectUtf8(settings_, pool_, batch)) {
      // Made beside the first batches, which are converted the usual way
      // until the forms are there: every batch gives the same bytes either
      // way. Without them (no memory) every batch is.
      try {
        maker_ = std::thread([this] {
          try {
            pool_.MakeDirectUtf8();
          } catch (...) {
          }
        });
      } catch (...) {
        // No thread for it: the batches are converted the usual way.
      }
    }
    if (submitted_ == 0 && batch.last) {
      // The whole input is one batch: it is converted on this thread as it
      // is written, and no worker is started for it.
      Outcome outcome;
      outcome.deferred = std::move(batch);
      results_.Put(submitted_++, std::move(outcome), 0);
      return;
    }
    queue_.Push(submitted_++, std::move(batch));
    if (queue_.NeedsWorker() && workers_.size() < settings_.jobs) {
      queue_.AddWorker();
      workers_.emplace_back(Work, std::ref(queue_), std::ref(results_), std::ref(pool_),
                            std::cref(settings_));
    }
  }

  void WriteNext() {
    Outcome outcome = results_.Take(written_);  // throws the batch's failure
    if (outcome.deferred) {
      // A piece of a cut line that needs the state the piece before ended
      // in: converted here, in order, with an instance of this thread's own.
      if (!own_) own_ = pool_.Acquire();
      Batch& batch = *outcome.deferred;
      batch.capital_pending = capital_;
      std::size_t unpaired = 0;
      outcome.bytes = ConvertOne(settings_, pool_.DirectUtf8(), *own_, batch, &unpaired,
                                 &outcome.capital_after);
      results_.AddUnpaired(unpaired);
    }
    capital_ = outcome.capital_after;
    sink_.Write(outcome.bytes);
    ++written_;
  }

  BatchReader& reader_;
  ByteSink& sink_;
  PinyinPool& pool_;
  const StreamSettings& settings_;
  const std::uint64_t limit_;
  OrderedResults results_;
  WorkQueue queue_;
  std::vector<std::thread> workers_;
  std::thread maker_;  // makes the pool's UTF-8 forms, when they pay
  std::uint64_t submitted_ = 0;
  std::uint64_t written_ = 0;
  std::unique_ptr<Pinyin> own_;  // for the batches converted in order
  bool capital_ = false;         // the state the last written batch ended in
};

}  // namespace

StreamStats ConvertStream(BatchReader& reader, ByteSink& sink, PinyinPool& pool,
                          const StreamSettings& settings,
                          const std::function<void(std::uint64_t)>& progress) {
  if (settings.jobs <= 1) return ConvertOnThisThread(reader, sink, pool, settings, progress);
  ParallelStream stream(reader, sink, pool, settings);
  return stream.Run(progress);
}

}  // namespace tolvi::cli
