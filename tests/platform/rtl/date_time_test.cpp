#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/rtl/date_time.h"
#include "platform/rtl/exceptions.h"

namespace {
const FormatSettingsData kGerman{u'.', u"DD.MM.YYYY"};
}

TEST(DateTime, DayNumbersFollowTheClassLibrary) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
  EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
  EXPECT_EQ(EncodeDate(2000, 1, 1), 36526);
  EXPECT_EQ(EncodeDate(1899, 12, 29), -1);
  EXPECT_FALSE(TryEncodeDate(2023, 2, 29));
  EXPECT_TRUE(TryEncodeDate(2024, 2, 29));
  EXPECT_FALSE(TryEncodeDate(1900, 2, 29));
  EXPECT_THROW(EncodeDate(2024, 13, 1), EConvertError);
}

TEST(DateTime, DecodeInvertsEncodeOverCenturies) {
  for (int y : {1, 1600, 1899, 1900, 2000, 2024, 9999})
    for (int m = 1; m <= 12; ++m)
      for (int d : {1, 28}) {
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
  EXPECT_LT(std::abs(yy - year), 51);
  EXPECT_EQ(yy % 100, 5);
}

TEST(DateTime, StrToDateRejectsWithTheGermanMessage) {
  for (const char16_t* bad : {u"", u"31.02.2024", u"1.1.2024x", u"a.b.c", u"1..2024", u"1.1.2024.", u"12345.1.1"}) {
    try {
      StrToDate(bad, kGerman);
      ADD_FAILURE() << StringToUtf8(bad);
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), u"'" + String(bad) + u"' ist kein gültiges Datum");
    }
  }
}

TEST(DateTime, DateToStrFollowsTheShortDateFormat) {
  TDateTime t = EncodeDate(2024, 1, 5);
  EXPECT_EQ(DateToStr(t, kGerman), u"05.01.2024");
  EXPECT_EQ(DateToStr(t, {u'/', u"M/d/yy"}), u"1/5/24");
  EXPECT_EQ(DateToStr(t, {u'-', u"yyyy/mm/dd"}), u"2024-01-05");
}

TEST(DateTime, SettingsChangeSafelyWhileOthersRead) {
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
      if (s != u"05.01.2024" && s != u"01/05/2024") ++torn;
    }
  });
  writer.join();
  reader.join();
  EXPECT_EQ(torn, 0);
  FormatSettings::Set(before);
}
