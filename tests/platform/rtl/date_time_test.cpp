/*
 * Tests the date and time routines: day numbers where 30.12.1899 is day 0, decoding back to year,
 * month and day, ISO texts written and parsed, StrToDate and DateToStr driven by a separator and
 * short date format, and the global FormatSettings read while another thread changes it. Values
 * before the epoch keep their time of day as a fraction subtracted from the negative day, and
 * Value builds expected values by that rule. The exhaustive tests walk a Calendar in step with the
 * day number and thin their loops by kExhaustiveStride.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include "platform/rtl/date_time.h"
#include "platform/rtl/exceptions.h"
#include "tests/support/calendar.h"
#include "tests/support/exhaustive.h"

namespace {
// Separator '.' with format "DD.MM.YYYY"; the rejection test expects its German error text.
const FormatSettingsData kGerman{u'.', u"DD.MM.YYYY"};
}

TEST(DateTime, DayNumbersFollowTheClassLibrary) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
  // Day 0 is 30.12.1899, so 31.12.1899 is day 1 and 1.1.1900 is day 2.
  EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
  EXPECT_EQ(EncodeDate(2000, 1, 1), 36526);
  EXPECT_EQ(EncodeDate(1899, 12, 29), -1);
  EXPECT_FALSE(TryEncodeDate(2023, 2, 29));
  EXPECT_TRUE(TryEncodeDate(2024, 2, 29));
  // 1900 is divisible by 100 but not by 400, so it has no 29 February.
  EXPECT_FALSE(TryEncodeDate(1900, 2, 29));
  EXPECT_THROW(EncodeDate(2024, 13, 1), EConvertError);
}

TEST(DateTime, DecodeInvertsEncodeOverCenturies) {
  // Every day of leap and common years, century years among them, so that month and year ends
  // are met.
  for (int y : {1, 4, 100, 1600, 1899, 1900, 2000, 2023, 2024, 9999})
    for (int m = 1; m <= 12; ++m)
      for (int d = 1; d <= 31 && TryEncodeDate(y, m, d); ++d) {
        int yy, mm, dd;
        DecodeDate(EncodeDate(y, m, d), yy, mm, dd);
        ASSERT_EQ(std::tie(yy, mm, dd), std::tie(y, m, d));
      }
}

TEST(DateTime, IsoTextsRoundTrip) {
  TDateTime t = EncodeDate(2024, 2, 29) + EncodeTime(13, 5, 9, 250);
  EXPECT_EQ(DateToIso(t), "2024-02-29");
  EXPECT_EQ(DateTimeToIso(t), "2024-02-29 13:05:09.250");
  EXPECT_DOUBLE_EQ(*IsoToDateTime(DateTimeToIso(t)), t);
  EXPECT_DOUBLE_EQ(*IsoToDateTime("2024-02-29T13:05"), EncodeDate(2024, 2, 29) + EncodeTime(13, 5, 0, 0));
  for (const char* bad : {"", "2024-02-30", "2024-2-1", "2024-01-01 25:00", "2024-01-01x"})
    EXPECT_FALSE(IsoToDateTime(bad)) << bad;
}

TEST(DateTime, StrToDateAcceptsWhatTheClassLibraryAccepts) {
  int year = 0, m, d;
  // Today's year, expected where the text omits the year and as the anchor for two-digit years.
  DecodeDate(Date(), year, m, d);
  struct Case {
    const char16_t* text;
    int y, m, d;
  } cases[] = {
      {u"05.01.2024", 2024, 1, 5},
      {u"5.1.2024", 2024, 1, 5},
      {u" 31.12.1999 ", 1999, 12, 31},
      {u"05/01/2024", 2024, 1, 5},
      {u"29.02.2024", 2024, 2, 29},
      {u"01.02", year, 2, 1},  // year omitted: this year
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StrToDate(c.text, kGerman), EncodeDate(c.y, c.m, c.d)) << StringToUtf8(c.text);
  }
  // Two-digit years fall within 50 years of today.
  int yy, mm, dd;
  DecodeDate(StrToDate(u"01.01.05", kGerman), yy, mm, dd);
  // A two-digit year keeps its last two digits and is placed within 50 years of today.
  EXPECT_LT(std::abs(yy - year), 51);
  EXPECT_EQ(yy % 100, 5);
}

TEST(DateTime, StrToDateRejectsWithTheGermanMessage) {
  for (const char16_t* bad : {u"", u"31.02.2024", u"1.1.2024x", u"a.b.c", u"1..2024", u"1.1.2024.", u"12345.1.1"}) {
    try {
      StrToDate(bad, kGerman);
      ADD_FAILURE() << StringToUtf8(bad);
    } catch (const EConvertError& e) {
      // The whole input is quoted between apostrophes in the message, the empty text too.
      EXPECT_EQ(e.Message(), u"'" + String(bad) + u"' ist kein gültiges Datum");
    }
  }
}

TEST(DateTime, DateToStrFollowsTheShortDateFormat) {
  TDateTime t = EncodeDate(2024, 1, 5);
  EXPECT_EQ(DateToStr(t, kGerman), u"05.01.2024");
  // The separator field replaces the '/' of the format: with '-' the format "yyyy/mm/dd" gives
  // "2024-01-05".
  EXPECT_EQ(DateToStr(t, {u'/', u"M/d/yy"}), u"1/5/24");
  EXPECT_EQ(DateToStr(t, {u'-', u"yyyy/mm/dd"}), u"2024-01-05");
}

TEST(DateTime, SettingsChangeSafelyWhileOthersRead) {
  // The settings are global, so they are saved here and restored at the end.
  FormatSettingsData before = FormatSettings::Get();
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  std::thread writer([&] {
    for (int i = 0; i < 20000; ++i)
      FormatSettings::Set(i % 2 ? FormatSettingsData{u'.', u"DD.MM.YYYY"} : FormatSettingsData{u'/', u"MM/DD/YYYY"});
    stop = true;
  });
  std::thread reader([&] {
    while (!stop) {
      String s = DateToStr(EncodeDate(2024, 1, 5));
      // Any text other than the two complete formats means one setting's separator met the other's
      // format.
      if (s != u"05.01.2024" && s != u"01/05/2024") ++torn;
    }
  });
  writer.join();
  reader.join();
  EXPECT_EQ(torn, 0);
  FormatSettings::Set(before);
}

namespace {

// Day plus a time of day by the class library's sign rule: the fraction away from zero.
TDateTime Value(int64_t day, int64_t ms) {
  // For day -1 and 21600000 ms, t is 0.25 and the result is -1.25, 06:00 on 29.12.1899.
  double t = double(ms) / 86400000.0;
  return day < 0 ? double(day) - t : double(day) + t;
}

}  // namespace

TEST(DateTime, EveryDayRoundTripsWithATimeOfDay) {
  Calendar c;
  int64_t checked = 0;
  // 3652059 days in all; the TryEncodeDate assertion ties each Calendar date to its day number.
  for (int64_t day = -693593; day <= 2958465; ++day, c.Next()) {
    // Offsetting by 693593 makes the first day always one of those checked.
    if ((day + 693593) % kExhaustiveStride != 0) continue;
    // Adding 100 days of milliseconds keeps the left side positive, so the remainder lies in
    // 0..86399999; day -1 gives 86400000 - 7919 = 86392081.
    int64_t ms = (day * 7919 + int64_t(86400000) * 100) % 86400000;  // a different time on each day
    std::string text = CalendarText(c.y, c.m, c.d, ms);
    TDateTime v = Value(day, ms);
    ASSERT_EQ(TryEncodeDate(c.y, c.m, c.d), std::optional<TDateTime>(double(day))) << text;
    ASSERT_EQ(DateToIso(double(day)), text.substr(0, 10));
    ASSERT_EQ(DateTimeToIso(v), text);
    ASSERT_EQ(IsoToDateTime(text), std::optional<TDateTime>(v)) << text;
    ASSERT_EQ(IsoToDateTime(text.substr(0, 10)), std::optional<TDateTime>(double(day))) << text;
    int y, m, d, h, mi, s, msec;
    DecodeDate(v, y, m, d);
    DecodeTime(v, h, mi, s, msec);
    ASSERT_EQ(CalendarText(y, m, d, ((h * 60 + mi) * 60 + s) * 1000 + msec), text);
    ++checked;
  }
  // Next() ran once more after the last day, leaving the calendar on 1.1.10000.
  EXPECT_EQ(c.y * 10000 + c.m * 100 + c.d, 100000101);  // walked past 31.12.9999
  // The count of checked days is 3652059 divided by the stride, rounded up.
  EXPECT_EQ(checked, (3652059 + kExhaustiveStride - 1) / kExhaustiveStride);
}

TEST(DateTime, EveryMillisecondOfADayRoundTrips) {
  // Every millisecond of 31.12.2024 through the numeric conversions, and every 7th of
  // 29.12.1899 on the other side of the epoch; the texts of every 37th (the day test above
  // covers millions more).
  for (int64_t day : {int64_t(45657), int64_t(-1)}) {
    SCOPED_TRACE(day);
    // The day before the epoch is checked at every 7th stride step.
    const int64_t step = kExhaustiveStride * (day > 0 ? 1 : 7);
    for (int64_t ms = 0; ms < 86400000; ms += step) {
      int hour = int(ms / 3600000), minute = int(ms / 60000 % 60), second = int(ms / 1000 % 60), msec = int(ms % 1000);
      TDateTime v = Value(day, ms);
      TDateTime t = EncodeTime(hour, minute, second, msec);
      // The values are compared first and asserted only on a mismatch, which keeps the passing
      // iterations cheap.
      if (t != double(ms) / 86400000.0 || ComposeDateTime(double(day), t) != v) {
        ASSERT_EQ(t, double(ms) / 86400000.0) << ms;
        ASSERT_EQ(ComposeDateTime(double(day), t), v) << ms;
      }
      int h, mi, se, ml;
      DecodeTime(v, h, mi, se, ml);
      if (h != hour || mi != minute || se != second || ml != msec) {
        ASSERT_EQ(std::tie(h, mi, se, ml), std::tie(hour, minute, second, msec)) << ms;
      }
      if (ms % (37 * step) != 0) continue;
      std::string want = CalendarText(day > 0 ? 2024 : 1899, 12, day > 0 ? 31 : 29, ms);
      std::string text = DateTimeToIso(v);
      if (text != want) {
        ASSERT_EQ(text, want);
      }
      // A text that fails to parse yields -1e9, which never equals v, so it fails the check.
      TDateTime back = IsoToDateTime(want).value_or(-1e9);
      if (back != v) {
        ASSERT_EQ(back, v) << want;
      }
    }
  }
}

TEST(DateTime, TimesBeforeTheEpochKeepTheirTimeOfDay) {
  struct Case {
    const char* text;
    TDateTime value;
  } cases[] = {
      {"1899-12-29 06:00:00.000", -1.25},
      {"1899-12-29 06:30:00.000", -(1 + 6.5 / 24)},
      {"1899-12-30 06:00:00.000", 0.25},
      {"1899-12-31 18:00:00.000", 1.75},
      {"1899-12-28 00:00:00.000", -2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DateTimeToIso(c.value), c.text);
    EXPECT_EQ(IsoToDateTime(c.text), std::optional<TDateTime>(c.value));
  }
  TDateTime t = *IsoToDateTime("1850-06-01 08:00:00");
  int h, m, s, ms;
  DecodeTime(t, h, m, s, ms);
  EXPECT_EQ(h, 8);
  EXPECT_EQ(DateToIso(t), "1850-06-01");
  EXPECT_EQ(ComposeDateTime(-1, 0.25), -1.25);
  // -1.9 lies on day -1, and adding 0.5 by the sign rule gives -1.5.
  EXPECT_EQ(ComposeDateTime(-1.9, 0.5), -1.5);  // only the day of the first argument counts
  EXPECT_EQ(ComposeDateTime(2, 1.25), 2.25);    // only the time of the second
}
