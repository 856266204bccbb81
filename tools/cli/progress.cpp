#include "tools/cli/progress.h"

#include <algorithm>

namespace tolvi::cli {

std::string FormatBytes(std::uint64_t bytes) {
  static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
  if (bytes < 1024) return std::to_string(bytes) + " B";
  double value = static_cast<double>(bytes) / 1024.0;
  int unit = 0;
  while (value >= 1024.0 && unit < 3) {
    value /= 1024.0;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return text;
}

std::string FormatProgress(std::uint64_t done, std::optional<std::uint64_t> total,
                           double seconds) {
  std::string line;
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
  if (total && *total > 0) {
    const std::uint64_t shown = std::min(done, *total);
    const double fraction = static_cast<double>(shown) / static_cast<double>(*total);
    constexpr int kBarWidth = 20;
    const int filled = static_cast<int>(fraction * kBarWidth);
    line += '[';
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(kBarWidth - filled), ' ');
    char percent[16];
    std::snprintf(percent, sizeof percent, "] %3d%%  ", static_cast<int>(fraction * 100));
    line += percent;
    line += FormatBytes(shown) + " / " + FormatBytes(*total);
  } else {
    line += FormatBytes(done);
  }
  line += "  " + FormatBytes(static_cast<std::uint64_t>(rate)) + "/s";
  if (total && *total > 0 && rate > 0 && done < *total) {
    const auto left = static_cast<std::uint64_t>(static_cast<double>(*total - done) / rate + 0.5);
    char text[32];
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
    line += text;
  }
  return line;
}

ProgressMeter::ProgressMeter(std::FILE* stream, std::optional<std::uint64_t> total)
    : stream_(stream), total_(total), start_(std::chrono::steady_clock::now()), last_draw_() {}

void ProgressMeter::Update(std::uint64_t done) {
  const auto now = std::chrono::steady_clock::now();
  if (drawn_width_ > 0 && now - last_draw_ < std::chrono::milliseconds(200)) return;
  last_draw_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  std::string line = FormatProgress(done, total_, seconds);
  const std::size_t width = line.size();
  if (width < drawn_width_) line.append(drawn_width_ - width, ' ');
  std::fprintf(stream_, "\r%s", line.c_str());
  std::fflush(stream_);
  drawn_width_ = std::max(drawn_width_, width);
}

void ProgressMeter::Finish() {
  if (drawn_width_ == 0) return;
  std::fprintf(stream_, "\r%s\r", std::string(drawn_width_, ' ').c_str());
  std::fflush(stream_);
  drawn_width_ = 0;
}

}  // namespace tolvi::cli
