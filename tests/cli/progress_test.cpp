/*
 * Checks the progress line as plain text and as drawn on stderr. FormatBytes and FormatProgress
 * are compared with exact strings, while ProgressMeter is used only in the death test, which gtest
 * runs in a child process because SIGINT ends it.
 */
#include "tools/cli/progress.h"

#include <csignal>
#include <cstdio>

#include <gtest/gtest.h>

namespace tolvi::cli {
namespace {

TEST(ProgressTest, FormatsBytesInBinaryUnits) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0 B"},          {1023, "1023 B"},         {1024, "1.0 KiB"},
      {1536, "1.5 KiB"},   {1048576, "1.0 MiB"},     {5368709120, "5.0 GiB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(FormatBytes(bytes), text) << bytes;
}

TEST(ProgressTest, ShowsBarRateAndTimeLeftWhenTheSizeIsKnown) {
  const std::uint64_t mib = 1 << 20;
  // 5 MiB in 2 seconds is 2.5 MiB/s, so the other 5 MiB need 2 more seconds; half of the 20 cells
  // are filled.
  EXPECT_EQ(FormatProgress(5 * mib, 10 * mib, 2.0),
            "[##########          ]  50%  5.0 MiB / 10.0 MiB  2.5 MiB/s  0:02 left");
  EXPECT_EQ(FormatProgress(10 * mib, 10 * mib, 4.0),
            "[####################] 100%  10.0 MiB / 10.0 MiB  2.5 MiB/s");
  // 7199 MiB remain at 1 MiB/s, which is 7199 seconds or 1:59:59.
  EXPECT_EQ(FormatProgress(mib, 7200 * mib, 1.0),
            "[                    ]   0%  1.0 MiB / 7.0 GiB  1.0 MiB/s  1:59:59 left");
}

TEST(ProgressTest, ShowsOnlyBytesAndRateWhenTheSizeIsUnknown) {
  EXPECT_EQ(FormatProgress(3072, std::nullopt, 1.0), "3.0 KiB  3.0 KiB/s");
  EXPECT_EQ(FormatProgress(0, std::nullopt, 0.0), "0 B  0 B/s");
}

TEST(ProgressTest, FitsTheLineToTheTerminalByDroppingPartsInOrder) {
  const std::uint64_t mib = 1 << 20;
  // A line must be shorter than the terminal is wide: the full one has 69 characters and needs 70
  // columns. Time left goes first, then bar and percentage, rate and total. 0 columns means no
  // limit.
  const std::pair<int, const char*> cases[] = {
      {0, "[##########          ]  50%  5.0 MiB / 10.0 MiB  2.5 MiB/s  0:02 left"},
      {70, "[##########          ]  50%  5.0 MiB / 10.0 MiB  2.5 MiB/s  0:02 left"},
      {69, "[##########          ]  50%  5.0 MiB / 10.0 MiB  2.5 MiB/s"},
      {59, "[##########          ]  50%  5.0 MiB / 10.0 MiB  2.5 MiB/s"},
      {58, "5.0 MiB / 10.0 MiB  2.5 MiB/s"},
      {30, "5.0 MiB / 10.0 MiB  2.5 MiB/s"},
      {29, "5.0 MiB / 10.0 MiB"},
      {19, "5.0 MiB / 10.0 MiB"},
      {8, "5.0 MiB"},
  };
  for (const auto& [columns, line] : cases) {
    EXPECT_EQ(FormatProgress(5 * mib, 10 * mib, 2.0, columns), line) << columns;
  }
}

TEST(ProgressDeathTest, AnInterruptClearsTheLineBeforeTheProgramEnds) {
  // The line drawn, then its width in blanks between carriage returns.
  EXPECT_EXIT(
      {
        ProgressMeter meter(stderr, 100, 80);
        meter.Update(50);
        std::raise(SIGINT);
      },
      ::testing::KilledBySignal(SIGINT), "\r\\[#+ +\\]  50%[^\r]*\r +\r$");
}

}  // namespace
}  // namespace tolvi::cli
