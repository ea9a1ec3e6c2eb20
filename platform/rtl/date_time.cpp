/*
 * Converts between calendar dates, times of day and TDateTime, a day count from 30.12.1899 with
 * the time as its fraction, and between TDateTime and ISO text or short dates laid out by format
 * settings. Dates pass through a day count from 01.01.0001 shifted by kDelta, and times through
 * milliseconds of the day. The format settings live in one global: Get copies them under a shared
 * lock and Set replaces them under an exclusive one.
 */
#include "platform/rtl/date_time.h"

#include <cmath>
#include <ctime>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"

namespace {

// The table is indexed by IsLeapYear's result, 0 or 1.
constexpr int kDaysInMonth[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                     {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};
// Days from 01.01.0001 to 30.12.1899.
constexpr int64_t kDelta = 693594;

std::shared_mutex g_settings_mutex;
FormatSettingsData g_settings;

int CurrentYear() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return tm.tm_year + 1900;
}

}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

std::optional<TDateTime> TryEncodeDate(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > kDaysInMonth[IsLeapYear(year)][month - 1])
    return std::nullopt;
  int64_t days = day;
  for (int m = 1; m < month; ++m) days += kDaysInMonth[IsLeapYear(year)][m - 1];
  int64_t y = year - 1;
  // For 01.01.1900 the count is 1 + 1899*365 + 474 - 18 + 4 = 693596 days, which minus kDelta is
  // 2; 30.12.1899 gives exactly kDelta and so 0.
  days += y * 365 + y / 4 - y / 100 + y / 400;
  return double(days - kDelta);
}

TDateTime EncodeDate(int year, int month, int day) {
  auto v = TryEncodeDate(year, month, day);
  if (!v) throw EConvertError(u"Ungültiges Argument zum Codieren des Datums");
  return *v;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  int64_t d = int64_t(std::trunc(value)) + kDelta;  // days since 01.01.0001, day 1 = that date
  // Values before 01.01.0001 decode as year, month and day 0.
  if (d <= 0) {
    year = month = day = 0;
    return;
  }
  // Days since 1 March of the year 0 of a calendar whose years begin in March, so that the leap
  // day ends a year: 1 January 0001 is day 306.
  const int64_t z = d + 305;
  const int64_t era = z / 146097;
  const int64_t doe = z - era * 146097;                                 // [0, 146096]
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // [0, 399]
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);          // [0, 365]
  // With d = 1, z is 306 and doy is 306, so mp is 10, giving day 1, month 1 and year 1.
  const int64_t mp = (5 * doy + 2) / 153;                               // March = 0
  day = int(doy - (153 * mp + 2) / 5 + 1);
  month = int(mp < 10 ? mp + 3 : mp - 9);
  // A March-based year counts January and February into the next calendar year, hence the
  // increment for months 1 and 2.
  year = int(yoe + era * 400 + (month <= 2));
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
  // No ranges are checked; 12:00 gives 0.5.
  return (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / 86400000.0;
}

TDateTime ComposeDateTime(TDateTime date, TDateTime time) {
  double day = std::trunc(date);
  double t = std::fabs(time - std::trunc(time));
  // Before the epoch the time is subtracted, so the fraction's magnitude stays the time. Day -1
  // with 06:00 gives -1.25, which DecodeDate reads as day -1 and DecodeTime as 06:00.
  return day < 0 ? day - t : day + t;
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec) {
  double frac = std::fabs(value - std::trunc(value));
  int64_t ms = std::llround(frac * 86400000.0);
  // A fraction that rounds up to a whole day stays 23:59:59.999 instead of reaching hour 24.
  if (ms >= 86400000) ms = 86399999;
  hour = int(ms / 3600000);
  minute = int(ms / 60000 % 60);
  second = int(ms / 1000 % 60);
  msec = int(ms % 1000);
}

namespace {

void PutDigits(char* p, int value, int digits) {
  // Writes the lowest `digits` digits, zero-padded on the left.
  for (int i = digits - 1; i >= 0; --i, value /= 10) p[i] = char('0' + value % 10);
}

}  // namespace

void DateToIso(TDateTime value, std::string& out) {
  int y, m, d;
  DecodeDate(value, y, m, d);
  // Written in place: the buffer mostly held a date before.
  if (out.size() != 10) out.assign("0000-00-00");
  char* p = out.data();
  PutDigits(p, y, 4);
  p[4] = '-';
  PutDigits(p + 5, m, 2);
  p[7] = '-';
  PutDigits(p + 8, d, 2);
}

std::string DateToIso(TDateTime value) {
  std::string out;
  DateToIso(value, out);
  return out;
}

std::string DateTimeToIso(TDateTime value) {
  int h, mi, s, ms;
  DecodeTime(value, h, mi, s, ms);
  // The template fixes the positions that the time digits overwrite: 11, 14, 17 and 20.
  std::string out = DateToIso(value) + " 00:00:00.000";
  PutDigits(&out[11], h, 2);
  PutDigits(&out[14], mi, 2);
  PutDigits(&out[17], s, 2);
  PutDigits(&out[20], ms, 3);
  return out;
}

// Accepts "YYYY-MM-DD", optionally followed by a space or 'T' and HH:MM, then :SS and a fraction
// of any length. Only the fraction's first three digits count because the scale reaches 0, so ".5"
// is 500 ms and ".1234" is 123 ms. Anything left over fails.
std::optional<TDateTime> IsoToDateTime(std::string_view t) {
  auto num = [&](size_t pos, size_t len, int& out) {
    if (pos + len > t.size()) return false;
    out = 0;
    for (size_t i = pos; i < pos + len; ++i) {
      if (t[i] < '0' || t[i] > '9') return false;
      out = out * 10 + (t[i] - '0');
    }
    return true;
  };
  int y, m, d;
  if (t.size() < 10 || !num(0, 4, y) || t[4] != '-' || !num(5, 2, m) || t[7] != '-' || !num(8, 2, d))
    return std::nullopt;
  auto date = TryEncodeDate(y, m, d);
  // A bare date, or one that TryEncodeDate rejects, ends here.
  if (!date || t.size() == 10) return date;
  int h = 0, mi = 0, s = 0, ms = 0;
  if ((t[10] != ' ' && t[10] != 'T') || !num(11, 2, h) || t.size() < 16 || t[13] != ':' ||
      !num(14, 2, mi))
    return std::nullopt;
  size_t p = 16;
  if (p < t.size() && t[p] == ':') {
    if (!num(p + 1, 2, s)) return std::nullopt;
    p += 3;
    if (p < t.size() && t[p] == '.') {
      size_t digits = 0;
      int scale = 100;
      for (++p; p < t.size() && t[p] >= '0' && t[p] <= '9'; ++p, ++digits) {
        ms += (t[p] - '0') * scale;
        scale /= 10;
      }
      if (digits == 0) return std::nullopt;
    }
  }
  if (p != t.size() || h > 23 || mi > 59 || s > 59) return std::nullopt;
  return ComposeDateTime(*date, EncodeTime(h, mi, s, ms));
}

FormatSettingsData FormatSettings::Get() {
  // Callers get a copy, so they hold no lock while using it.
  std::shared_lock lock(g_settings_mutex);
  return g_settings;
}

void FormatSettings::Set(const FormatSettingsData& data) {
  std::unique_lock lock(g_settings_mutex);
  g_settings = data;
}

namespace {

// Order of day, month and year in a short date format: "dmy", "mdy" or "ymd".
std::string DateOrder(const String& format) {
  std::string order;
  // Case is folded by subtracting 32 from anything at or above 'a'. Each letter counts at its
  // first occurrence, so "MM/dd/yyyy" gives "mdy", and a format lacking one of the three falls
  // back to "dmy".
  for (char16_t c : format) {
    char16_t u = c >= u'a' ? c - 32 : c;
    char k = u == u'D' ? 'd' : u == u'M' ? 'm' : u == u'Y' ? 'y' : 0;
    if (k && order.find(k) == std::string::npos) order.push_back(k);
  }
  return order.size() == 3 ? order : "dmy";
}

}  // namespace

std::optional<TDateTime> TryStrToDate(std::u16string_view text, const FormatSettingsData& st) {
  String t = Trim(text);
  std::vector<int> parts;
  std::vector<int> lengths;
  size_t i = 0;
  // Each part has one to four digits and, unless it ends the text, one separator after it: the
  // settings' own, '.', '/' or '-'. A leading, doubled or trailing separator fails.
  while (i < t.size()) {
    if (t[i] < u'0' || t[i] > u'9') return std::nullopt;
    int v = 0;
    size_t start = i;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') {
      if (i - start >= 4) return std::nullopt;
      v = v * 10 + (t[i++] - u'0');
    }
    parts.push_back(v);
    lengths.push_back(int(i - start));
    if (i < t.size()) {
      char16_t sep = t[i];
      if (sep != st.DateSeparator && sep != u'.' && sep != u'/' && sep != u'-') return std::nullopt;
      ++i;
      if (i == t.size()) return std::nullopt;
    }
  }
  std::string order = DateOrder(st.ShortDateFormat);
  int d = 0, m = 0, y = 0, ylen = 0;
  if (parts.size() == 3) {
    for (int k = 0; k < 3; ++k) {
      if (order[k] == 'd') d = parts[k];
      if (order[k] == 'm') m = parts[k];
      if (order[k] == 'y') y = parts[k], ylen = lengths[k];
    }
  } else if (parts.size() == 2) {
    // Year omitted: the remaining two keep their relative order.
    std::string dm;
    for (char c : order)
      if (c != 'y') dm.push_back(c);
    // With a "ymd" order, dm is "md", so the first part is the month.
    d = dm[0] == 'd' ? parts[0] : parts[1];
    m = dm[0] == 'd' ? parts[1] : parts[0];
    y = CurrentYear();
    ylen = 4;
  } else {
    return std::nullopt;
  }
  // A year of one or two digits moves into the current year's century, then by a century more if
  // needed, so it lies above now - 50 and at most at now + 50. A three-digit year is taken as it
  // is.
  if (ylen <= 2) {
    int now = CurrentYear();
    int century = now / 100 * 100;
    y += century;
    if (y > now + 50) y -= 100;
    if (y <= now - 50) y += 100;
  }
  return TryEncodeDate(y, m, d);
}

std::optional<TDateTime> TryStrToDate(std::u16string_view text) {
  return TryStrToDate(text, FormatSettings::Get());
}

TDateTime StrToDate(std::u16string_view text, const FormatSettingsData& settings) {
  auto v = TryStrToDate(text, settings);
  if (!v) throw EConvertError(Format(kSInvalidDate, {String(text)}));
  return *v;
}

TDateTime StrToDate(std::u16string_view text) { return StrToDate(text, FormatSettings::Get()); }

String DateToStr(TDateTime value, const FormatSettingsData& st) {
  int y, m, d;
  DecodeDate(value, y, m, d);
  String out;
  const String& f = st.ShortDateFormat;
  auto two = [&](int v) {
    out.push_back(char16_t(u'0' + v / 10 % 10));
    out.push_back(char16_t(u'0' + v % 10));
  };
  for (size_t i = 0; i < f.size();) {
    char16_t c = f[i];
    char16_t u = c >= u'a' && c <= u'z' ? c - 32 : c;
    size_t run = 1;
    while (i + run < f.size() && f[i + run] == c) ++run;
    if (u == u'D' || u == u'M') {
      int v = u == u'D' ? d : m;
      if (run >= 2) two(v);
      else out.append(IntToStr(v));
    } else if (u == u'Y') {
      if (run <= 2) {
        two(y % 100);
      } else {
        String ys = IntToStr(y);
        out.append(String(ys.size() < 4 ? 4 - ys.size() : 0, u'0') + ys);
      }
    } else if (c == u'/' || c == u'.' || c == u'-') {
      out.append(String(run, st.DateSeparator));
    } else {
      out.append(String(run, c));
    }
    i += run;
  }
  return out;
}

String DateToStr(TDateTime value) { return DateToStr(value, FormatSettings::Get()); }

// Gives today's local date with no time of day.
TDateTime Date() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}
