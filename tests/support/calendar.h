// A proleptic Gregorian calendar walked one day at a time, independent of the conversions
// under test, and the "YYYY-MM-DD HH:MM:SS.mmm" text of a day and a millisecond of it.
#pragma once

#include <cstdint>
#include <string>

struct Calendar {
  int y = 1, m = 1, d = 1;
  void Next() {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
    int last = m == 2 && leap ? 29 : kDays[m - 1];
    if (++d > last) {
      d = 1;
      if (++m > 12) m = 1, ++y;
    }
  }
};

inline std::string CalendarText(int y, int m, int d, int64_t ms) {
  auto put = [](char* p, int value, int digits) {
    for (int i = digits - 1; i >= 0; --i, value /= 10) p[i] = char('0' + value % 10);
  };
  char buf[] = "0000-00-00 00:00:00.000";
  put(buf, y, 4), put(buf + 5, m, 2), put(buf + 8, d, 2);
  put(buf + 11, int(ms / 3600000), 2), put(buf + 14, int(ms / 60000 % 60), 2);
  put(buf + 17, int(ms / 1000 % 60), 2), put(buf + 20, int(ms % 1000), 3);
  return buf;
}
