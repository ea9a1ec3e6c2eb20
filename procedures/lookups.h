// Lookups and padding the business procedures share: one-value SQL answers on the current call's
// connection, the application's configuration values in section "DEFAULTWERTE" of table `config`
// (read anew at every use, never cached), and blank padding for keys.
#pragma once

#include <cstdint>

#include "platform/rtl/string.h"

/// The first column of the first row `SQL` answers on the current call's connection, as text;
/// the empty text for every other outcome (no row, NULL, a failing statement). Never reports.
String GetFirstAsString(const String& SQL);
/// The same as a signed 32-bit integer; 0 for every other outcome, a text that is no whole
/// number included.
int32_t GetFirstAsInteger(const String& SQL);
/// `AStr` padded with blanks to `Anzahl` characters: in front when `bRechts`, else behind.
/// Never shortens.
String FillBlanc(const String& AStr, int32_t Anzahl, bool bRechts);

namespace lookups {

// The configuration statements, byte for byte as the application sends them.
inline constexpr char16_t kConfigFontSql[] =
    u"select value from config where SECTION_ID='DEFAULTWERTE' and PARAM_ID='FONT'";
inline constexpr char16_t kConfigFontSizeSql[] =
    u"select value from config where SECTION_ID='DEFAULTWERTE' and PARAM_ID='FONTGRÖßE'";
inline constexpr char16_t kConfigTageBisMahnungSql[] =
    u"select VALUE from config WHERE SECTION_ID = 'DEFAULTWERTE' and PARAM_ID ='TAGEBISMAHNUNG'";
inline constexpr char16_t kConfigShowLohnAsIndTimeSql[] =
    u"select VALUE from config where SECTION_ID =  'DEFAULTWERTE'AND PARAM_ID = 'SHOWLOHNASINDTIME'";

/// `FONT`, trimmed; "Tahoma" when missing or blank.
String ConfigFontName();
/// `FONTGRÖßE`; 10 when missing, 0 or no number.
int32_t ConfigFontSize();
/// `TAGEBISMAHNUNG`; 0 when missing.
int32_t ConfigTageBisMahnung();
/// `SHOWLOHNASINDTIME` is "t" in either letter case.
bool ConfigShowLohnAsIndTime();

}  // namespace lookups
