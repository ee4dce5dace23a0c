/*
 * Checks that a fixed date and time reach other threads, that a reset brings back the system's,
 * and that both can be switched while threads read them. The fixed clock is state of the whole
 * process, so each test ends with it reset.
 */
#include "runtime/os/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <thread>
#include <vector>

#include "runtime/core/datetime.h"

namespace {

TEST(Clock, FixedClockSeenByEveryThreadUntilReset) {
  const tq::Date d = tq::DATE(3, 15, 2011);
  const tq::Time t = tq::makeTime(8, 30);
  tq::setFixedClock(d, t);
  tq::Date seenD = 0;
  tq::Time seenT = 0;
  std::thread([&] {
    seenD = tq::TODAY();
    seenT = tq::CLOCK();
  }).join();
  EXPECT_EQ(seenD, d);
  EXPECT_EQ(seenT, t);

  tq::resetClock();
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  tq::Date today = tq::DATE(local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
  EXPECT_LE(std::abs(tq::TODAY() - today), 1);  // a midnight between the two reads
  tq::Time c = tq::CLOCK();
  EXPECT_GE(c, 1);
  EXPECT_LE(c, tq::makeTime(24, 0));
}

TEST(Clock, SettingWhileOthersReadIsRaceFree) {
  std::atomic<bool> stop{false};
  std::vector<std::thread> readers;
  for (int i = 0; i < 3; ++i)
    readers.emplace_back([&] {
      while (!stop.load()) {
        tq::Date d = tq::TODAY();
        // Holds for fixed and real values alike, since the readers may meet either.
        EXPECT_GT(d, 0);
        EXPECT_GT(tq::CLOCK(), 0);
      }
    });
  for (int i = 1; i <= 2000; ++i) {
    // Odd rounds fix the clock, even ones reset it. i % 28 + 1 stays within 1 to 28, so the day is
    // valid in January.
    if (i % 2)
      tq::setFixedClock(tq::DATE(1, i % 28 + 1, 2020), tq::makeTime(i % 24, 0));
    else
      tq::resetClock();
  }
  stop = true;
  for (auto& r : readers) r.join();
  tq::resetClock();
}

}  // namespace
