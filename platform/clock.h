// The wall clock: local date and time as DOS gives them (hundredths included). Tests put a
// scripted source in its place.
#pragma once
#include <functional>

namespace zor::platform {

struct ClockReading {
  int year = 1980, month = 1, day = 1;
  int weekday = 0;              // 0 Sunday
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

ClockReading readClock();

// Replaces the clock's source (an empty function restores the system clock); returns the
// previous one.
std::function<ClockReading()> setClockSource(std::function<ClockReading()> source);

}  // namespace zor::platform
