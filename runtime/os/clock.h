// Today and the time of day, from a clock that tests replace.
#pragma once
#include <functional>

#include "runtime/core/types.h"

namespace tq {

Date TODAY();
Time CLOCK();

// Fixes today and the time of day for every thread until reset (tests, the session runner).
void setFixedClock(Date today, Time now);
// Back to the machine's clock.
void resetClock();

}  // namespace tq
