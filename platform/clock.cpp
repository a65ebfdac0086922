// Local time from the system clock, or from the source a test installed.
#include "platform/clock.h"

#include <ctime>

namespace zor::platform {

namespace {
std::function<ClockReading()>& source() {
  static std::function<ClockReading()> current;
  return current;
}

ClockReading systemClock() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm local{};
  localtime_r(&ts.tv_sec, &local);
  ClockReading r;
  r.year = local.tm_year + 1900;
  r.month = local.tm_mon + 1;
  r.day = local.tm_mday;
  r.weekday = local.tm_wday;
  r.hour = local.tm_hour;
  r.minute = local.tm_min;
  r.second = local.tm_sec;
  r.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
  return r;
}
}  // namespace

ClockReading readClock() { return source() ? source()() : systemClock(); }

std::function<ClockReading()> setClockSource(std::function<ClockReading()> next) {
  std::swap(source(), next);
  return next;
}

}  // namespace zor::platform
