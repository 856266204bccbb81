#include "tools/cli/pipeline.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <string>
#include <thread>
#include <utility>

namespace tolvi::cli {

PinyinPool::PinyinPool(std::filesystem::path folder, std::int16_t char_num,
                       std::optional<DictionaryFiles> layered)
    : folder_(std::move(folder)), char_num_(char_num), layered_(std::move(layered)) {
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
  auto pinyin = layered_ ? std::make_unique<Pinyin>(*layered_) : std::make_unique<Pinyin>(folder_);
  pinyin->CharNum(char_num_);
  return pinyin;
}

void PinyinPool::Release(std::unique_ptr<Pinyin> pinyin) {
  std::lock_guard<std::mutex> lock(mutex_);
  idle_.push_back(std::move(pinyin));
}

namespace {

StreamStats ConvertOnThisThread(BatchReader& reader, ByteSink& sink, PinyinPool& pool,
                                const StreamSettings& settings,
                                const std::function<void(std::uint64_t)>& progress) {
  StreamStats stats;
  stats.workers = 1;
  std::unique_ptr<Pinyin> pinyin = pool.Acquire();
  Batch batch;
  try {
    while (reader.Next(batch)) {
      if (progress) progress(reader.bytes_read());
      sink.Write(ConvertBatch(*pinyin, batch, settings.convert, &stats.unpaired));
      ++stats.batches;
    }
  } catch (...) {
    pool.Release(std::move(pinyin));
    throw;
  }
  pool.Release(std::move(pinyin));
  return stats;
}

// State shared by the calling thread and the workers, guarded by `mutex`.
struct Shared {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::pair<std::uint64_t, Batch>> work;
  std::map<std::uint64_t, std::string> results;
  std::size_t available = 0;  // workers idle or still loading
  bool input_ended = false;
  bool stop = false;
  std::exception_ptr failure;  // the first failure of a worker
  std::size_t unpaired = 0;
};

void Work(Shared& shared, PinyinPool& pool, const ConvertSettings& settings) {
  std::unique_ptr<Pinyin> pinyin;
  try {
    pinyin = pool.Acquire();
  } catch (...) {
    std::lock_guard<std::mutex> lock(shared.mutex);
    if (!shared.failure) shared.failure = std::current_exception();
    shared.stop = true;
    --shared.available;
    shared.changed.notify_all();
    return;
  }
  std::unique_lock<std::mutex> lock(shared.mutex);
  while (true) {
    shared.changed.wait(lock, [&] { return shared.stop || !shared.work.empty() || shared.input_ended; });
    if (shared.stop || shared.work.empty()) break;
    auto [index, batch] = std::move(shared.work.front());
    shared.work.pop_front();
    --shared.available;
    lock.unlock();
    std::string bytes;
    std::size_t unpaired = 0;
    std::exception_ptr failure;
    try {
      bytes = ConvertBatch(*pinyin, batch, settings, &unpaired);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    ++shared.available;
    if (failure) {
      if (!shared.failure) shared.failure = failure;
      shared.stop = true;
    } else {
      shared.results.emplace(index, std::move(bytes));
      shared.unpaired += unpaired;
    }
    shared.changed.notify_all();
  }
  --shared.available;
  lock.unlock();
  pool.Release(std::move(pinyin));
}

}  // namespace

StreamStats ConvertStream(BatchReader& reader, ByteSink& sink, PinyinPool& pool,
                          const StreamSettings& settings,
                          const std::function<void(std::uint64_t)>& progress) {
  if (settings.jobs <= 1) return ConvertOnThisThread(reader, sink, pool, settings, progress);

  StreamStats stats;
  Shared shared;
  std::vector<std::thread> workers;
  const std::uint64_t in_flight_limit = 2 * std::uint64_t{settings.jobs} + 1;
  std::uint64_t submitted = 0;
  std::uint64_t written = 0;
  std::exception_ptr failure;
  // A read failure still lets the batches before it be written.
  std::exception_ptr read_failure;

  // Writes the results that are ready, in order; with `wait`, first waits
  // until the next one is ready. False once a worker has failed.
  auto write_ready = [&](bool wait) {
    std::unique_lock<std::mutex> lock(shared.mutex);
    while (written < submitted) {
      if (wait) {
        shared.changed.wait(lock, [&] { return shared.stop || shared.results.count(written) > 0; });
      }
      auto next = shared.results.find(written);
      if (next == shared.results.end()) return !shared.stop;
      std::string bytes = std::move(next->second);
      shared.results.erase(next);
      lock.unlock();
      sink.Write(bytes);  // may throw IoError
      lock.lock();
      ++written;
      wait = false;
    }
    return !shared.stop;
  };

  try {
    Batch batch;
    while (true) {
      if (!write_ready(false)) break;
      while (submitted - written >= in_flight_limit) {
        if (!write_ready(true)) break;
      }
      if (submitted - written >= in_flight_limit) break;  // a worker failed
      bool more = false;
      try {
        more = reader.Next(batch);
      } catch (const InputError&) {
        read_failure = std::current_exception();
      } catch (const IoError&) {
        read_failure = std::current_exception();
      }
      if (!more) break;
      if (progress) progress(reader.bytes_read());
      std::lock_guard<std::mutex> lock(shared.mutex);
      shared.work.emplace_back(submitted++, std::move(batch));
      batch = Batch{};
      if (shared.work.size() > shared.available && workers.size() < settings.jobs) {
        ++shared.available;
        workers.emplace_back(Work, std::ref(shared), std::ref(pool), std::cref(settings.convert));
      }
      shared.changed.notify_all();
    }
    {
      std::lock_guard<std::mutex> lock(shared.mutex);
      shared.input_ended = true;
      shared.changed.notify_all();
    }
    while (written < submitted && write_ready(true)) {
    }
  } catch (...) {
    failure = std::current_exception();
  }
  {
    std::lock_guard<std::mutex> lock(shared.mutex);
    if (failure) shared.stop = true;
    shared.input_ended = true;
    shared.changed.notify_all();
  }
  for (std::thread& worker : workers) worker.join();
  if (shared.failure) std::rethrow_exception(shared.failure);
  if (failure) std::rethrow_exception(failure);
  if (read_failure) std::rethrow_exception(read_failure);
  stats.batches = static_cast<std::size_t>(written);
  stats.unpaired = shared.unpaired;
  stats.workers = static_cast<unsigned>(workers.size());
  return stats;
}

}  // namespace tolvi::cli
