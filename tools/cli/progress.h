// The progress line on standard error: bytes done, rate and time left.

#ifndef TOLVI_TOOLS_CLI_PROGRESS_H_
#define TOLVI_TOOLS_CLI_PROGRESS_H_

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace tolvi::cli {

// "1.5 KiB", "12.0 MiB": binary units, one decimal from KiB on.
std::string FormatBytes(std::uint64_t bytes);

// One progress line for `done` of `total` bytes (total unknown: no bar, no
// percentage, no time left) after `seconds`. Example:
//   [##########          ]  50%  5.0 MiB / 10.0 MiB  2.5 MiB/s  0:02 left
// With `columns` > 0 the line is kept shorter than that, so that the
// terminal never wraps it: the time left goes first, then the bar, then the
// rate, and what still does not fit is cut off.
std::string FormatProgress(std::uint64_t done, std::optional<std::uint64_t> total,
                           double seconds, int columns = 0);

// Redraws the progress line in place (carriage return) at most five times a
// second, fitted to the terminal's `columns` (0: unknown), and clears it at
// the end: by Finish, when destroyed, and when the program is interrupted
// (Ctrl-C) or told to terminate. Used from one thread; one at a time.
class ProgressMeter {
 public:
  ProgressMeter(std::FILE* stream, std::optional<std::uint64_t> total, int columns = 0);
  ~ProgressMeter();
  ProgressMeter(const ProgressMeter&) = delete;
  ProgressMeter& operator=(const ProgressMeter&) = delete;
  // `done`: bytes of all inputs read so far.
  void Update(std::uint64_t done);
  // Clears the line.
  void Finish();

 private:
  std::FILE* stream_;
  std::optional<std::uint64_t> total_;
  std::chrono::steady_clock::time_point start_;
  int columns_;
  std::chrono::steady_clock::time_point last_draw_;
  std::size_t drawn_width_ = 0;
};

}  // namespace tolvi::cli

#endif  // TOLVI_TOOLS_CLI_PROGRESS_H_
