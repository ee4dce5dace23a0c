#include "runtime/os/clock.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>

#include "runtime/core/datetime.h"

namespace tq {
namespace {

// Date and time of a fixed clock packed in one word, so that readers on other threads never see
// the date of one setting with the time of another.
constexpr std::uint64_t kFixedBit = 1ull << 63;
std::atomic<std::uint64_t> fixedClock{0};

std::uint64_t pack(Date d, Time t) {
  return kFixedBit | (static_cast<std::uint64_t>(static_cast<std::uint32_t>(d)) << 32) |
         static_cast<std::uint32_t>(t);
}

struct Now {
  Date date;
  Time time;
};

Now machineNow() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t secs = system_clock::to_time_t(now);
  auto hundredths = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000 / 10;
  std::tm local{};
  localtime_r(&secs, &local);
  return {DATE(local.tm_mon + 1, local.tm_mday, local.tm_year + 1900),
          makeTime(local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(hundredths))};
}

}  // namespace

Date TODAY() {
  std::uint64_t f = fixedClock.load(std::memory_order_acquire);
  if (f & kFixedBit) return static_cast<Date>(static_cast<std::uint32_t>((f >> 32) & 0x7FFFFFFFu));
  return machineNow().date;
}

Time CLOCK() {
  std::uint64_t f = fixedClock.load(std::memory_order_acquire);
  if (f & kFixedBit) return static_cast<Time>(static_cast<std::uint32_t>(f));
  return machineNow().time;
}

void setFixedClock(Date today, Time now) { fixedClock.store(pack(today, now), std::memory_order_release); }

void resetClock() { fixedClock.store(0, std::memory_order_release); }

}  // namespace tq
