/*
 * Draws a one-line progress display on a stream and wipes it again. Update takes the time since
 * construction, has FormatProgress build the text, and redraws from a carriage return over the
 * line before. The drawn width ties the steps together: zero while nothing is shown, otherwise the
 * widest line so far, it sizes both the wipe in Finish and the one left with ClearOnInterrupt for
 * a signal.
 */
#include "tools/cli/progress.h"

#include <algorithm>

#include "tools/cli/platform.h"

namespace tolvi::cli {

std::string FormatBytes(std::uint64_t bytes) {
  static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
  if (bytes < 1024) return std::to_string(bytes) + " B";
  double value = static_cast<double>(bytes) / 1024.0;
  int unit = 0;
  // Stops at the last unit, so larger values just grow in TiB; 1536 bytes end as "1.5 KiB".
  while (value >= 1024.0 && unit < 3) {
    value /= 1024.0;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return text;
}

namespace {

std::string TimeLeft(std::uint64_t done, std::uint64_t total, double rate) {
  // Needs done < total and rate > 0: the unsigned difference would wrap otherwise. Rounded to the
  // nearest second, so 3725 gives "1:02:05 left".
  const auto left = static_cast<std::uint64_t>(static_cast<double>(total - done) / rate + 0.5);
  char text[40];
  if (left >= 3600) {
    std::snprintf(text, sizeof text, "  %llu:%02llu:%02llu left",
                  static_cast<unsigned long long>(left / 3600),
                  static_cast<unsigned long long>(left / 60 % 60),
                  static_cast<unsigned long long>(left % 60));
  } else {
    std::snprintf(text, sizeof text, "  %llu:%02llu left",
                  static_cast<unsigned long long>(left / 60),
                  static_cast<unsigned long long>(left % 60));
  }
  return text;
}

std::string Bar(std::uint64_t shown, std::uint64_t total) {
  const double fraction = static_cast<double>(shown) / static_cast<double>(total);
  constexpr int kBarWidth = 20;
  // With shown at most total this stays within 0 to 20, so the count of blanks below cannot go
  // negative. Both casts truncate: 100% appears only at the full count.
  const int filled = static_cast<int>(fraction * kBarWidth);
  std::string bar = "[";
  bar.append(static_cast<std::size_t>(filled), '#');
  bar.append(static_cast<std::size_t>(kBarWidth - filled), ' ');
  char percent[16];
  std::snprintf(percent, sizeof percent, "] %3d%%  ", static_cast<int>(fraction * 100));
  return bar + percent;
}

// "\r", `width` spaces and "\r": wipes a drawn line of that width and leaves
// the cursor at its start.
std::string BlankLine(std::size_t width) {
  std::string blank(width + 2, ' ');
  blank.front() = '\r';
  blank.back() = '\r';
  return blank;
}

}  // namespace

std::string FormatProgress(std::uint64_t done, std::optional<std::uint64_t> total,
                           double seconds, int columns) {
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
  const bool known = total && *total > 0;
  const std::uint64_t shown = known ? std::min(done, *total) : done;
  // The parts, in the order they are given up when the line is too long.
  std::string left = known && rate > 0 && done < *total ? TimeLeft(done, *total, rate) : "";
  std::string bar = known ? Bar(shown, *total) : "";
  std::string speed = "  " + FormatBytes(static_cast<std::uint64_t>(rate)) + "/s";
  const std::string bytes = known ? FormatBytes(shown) + " / " + FormatBytes(*total)
                                  : FormatBytes(done);
  auto line = [&] { return bar + bytes + speed + left; };
  if (columns <= 0) return line();
  // One column stays free; the byte count is never dropped, only cut short at the end.
  const std::size_t room = static_cast<std::size_t>(columns - 1);
  for (std::string* part : {&left, &bar, &speed}) {
    if (line().size() <= room) break;
    part->clear();
  }
  std::string fitted = line();
  if (fitted.size() > room) fitted.resize(room);
  return fitted;
}

ProgressMeter::ProgressMeter(std::FILE* stream, std::optional<std::uint64_t> total, int columns)
    : stream_(stream),
      total_(total),
      start_(std::chrono::steady_clock::now()),
      columns_(columns),
      last_draw_() {}

ProgressMeter::~ProgressMeter() { Finish(); }

void ProgressMeter::Update(std::uint64_t done) {
  const auto now = std::chrono::steady_clock::now();
  // The first draw is immediate; later calls within 200 ms of a draw are dropped, not queued.
  if (drawn_width_ > 0 && now - last_draw_ < std::chrono::milliseconds(200)) return;
  last_draw_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  std::string line = FormatProgress(done, total_, seconds, columns_);
  const std::size_t width = line.size();
  // A 40-column line after a 50-column one gets 10 spaces to cover the leftovers.
  if (width < drawn_width_) line.append(drawn_width_ - width, ' ');
  // The wider wipe is registered before the line is printed, so a signal in between still erases
  // all of it.
  if (width > drawn_width_) {
    drawn_width_ = width;
    ClearOnInterrupt(BlankLine(drawn_width_));
  }
  std::fprintf(stream_, "\r%s", line.c_str());
  std::fflush(stream_);
}

void ProgressMeter::Finish() {
  // Lets the destructor follow an explicit call harmlessly.
  if (drawn_width_ == 0) return;
  ClearOnInterrupt("");
  std::fputs(BlankLine(drawn_width_).c_str(), stream_);
  std::fflush(stream_);
  drawn_width_ = 0;
}

}  // namespace tolvi::cli
