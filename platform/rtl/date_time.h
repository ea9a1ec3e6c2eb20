// TDateTime: days since 30.12.1899 as a double, the time of day as the fraction
// (01.01.1900 is day 2; 0 stands for an empty date). FormatSettings and the date texts.
//
// Sign rule of the class library: the whole part is the day and the fraction, measured away
// from zero, the time of day. So -1.25 is 29.12.1899 06:00 (not 28.12. 18:00).
#pragma once

#include <mutex>
#include <optional>
#include <shared_mutex>

#include "platform/rtl/string.h"

using TDateTime = double;

/// Raises EConvertError when the date does not exist.
TDateTime EncodeDate(int year, int month, int day);
/// Empty optional when the date does not exist (year 1..9999).
std::optional<TDateTime> TryEncodeDate(int year, int month, int day);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
/// A day and a time of day as one value, by the sign rule above.
TDateTime ComposeDateTime(TDateTime date, TDateTime time);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);
bool IsLeapYear(int year);

/// "YYYY-MM-DD" (the engine's storage form of a date).
std::string DateToIso(TDateTime value);
/// The same into `out`, reusing its buffer.
void DateToIso(TDateTime value, std::string& out);
/// "YYYY-MM-DD HH:MM:SS.mmm".
std::string DateTimeToIso(TDateTime value);
/// Reads "YYYY-MM-DD", optionally followed by 'T' or ' ' and "HH:MM[:SS[.mmm]]"; empty on bad text.
std::optional<TDateTime> IsoToDateTime(std::string_view text);

/// The process-wide format settings the date routines follow.
struct FormatSettingsData {
  char16_t DateSeparator = u'.';
  String ShortDateFormat = u"dd.MM.yyyy";
};

/// Process-wide settings, safe to change while other threads read them: readers take a
/// snapshot under a shared lock, writers replace the whole value under an exclusive one.
class FormatSettings {
 public:
  static FormatSettingsData Get();
  static void Set(const FormatSettingsData& data);
};

/// Parses a date under the short date format's day/month/year order. Accepts the separator
/// of the settings (and '.', '/', '-'), 1-, 2- or 4-digit years (two digits: within 50 years
/// of the current year, as the class library does) and an omitted year (the current year).
/// Raises EConvertError "'%s' ist kein gültiges Datum" otherwise.
TDateTime StrToDate(std::u16string_view text);
std::optional<TDateTime> TryStrToDate(std::u16string_view text);
std::optional<TDateTime> TryStrToDate(std::u16string_view text, const FormatSettingsData& settings);
TDateTime StrToDate(std::u16string_view text, const FormatSettingsData& settings);
/// Formats the date part by the short date format (d, dd, m/M, mm/MM, yy, yyyy; any letter case).
String DateToStr(TDateTime value);
String DateToStr(TDateTime value, const FormatSettingsData& settings);
/// Today's date (local time), no time part.
TDateTime Date();
