/*
 * Implements the qb_store SQL function, which turns a value into the storage form of the column
 * kind named by its first argument, and the key term a column contributes to an xBase index key.
 * Store reads the kind letter and returns NULL for NULL input. It strips trailing blanks from
 * character texts without copying them when nothing changes, maps logical words and numbers to
 * 0/1, and turns numbers or texts into ISO date, time or timestamp text. Texts in the connection's
 * date format go through ParseTemporal and SettingsFor. RegisterStorageFunctions passes the
 * connection's DateFormatSetting as the function's user data, so Store reads the format that is
 * current at each call.
 */
#include "platform/engine/storage_functions.h"

#include <cmath>
#include <cstring>

#include "platform/engine/errors.h"
#include "platform/engine/xbase/expression.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/exceptions.h"

namespace qb::engine {

namespace {

// The day numbers of 01.01.0001 and 31.12.9999.
constexpr double kFirstDay = -693593;
constexpr double kLastDay = 2958465;

// Maps each byte through std::toupper, cast to unsigned char so that bytes of UTF-8 sequences
// never reach it as negative values; every word Store compares the result with is ASCII.
std::string ToUpperAscii(std::string s) {
  for (auto& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Date format of the client engine ("DD.MM.YYYY") as format settings for StrToDate.
FormatSettingsData SettingsFor(const std::string& format) {
  // The first '.', '/' or '-' in the format becomes the date separator, so "DD.MM.YYYY" gives '.';
  // a format with none of them keeps the separator FormatSettingsData starts with.
  FormatSettingsData s;
  s.ShortDateFormat = Utf8ToString(format);
  for (char c : format)
    if (c == '.' || c == '/' || c == '-') {
      s.DateSeparator = char16_t(c);
      break;
    }
  return s;
}

// A date, time or timestamp text: ISO, or a date in the connection's format optionally
// followed by a time.
bool ParseTemporal(char kind, const std::string& text, const std::string& date_format, TDateTime& out) {
  // A time alone is parsed as a time on the day 1899-12-30, which is TDateTime 0, so the result is
  // only the fraction of a day.
  if (kind == 'T') {
    auto t = IsoToDateTime("1899-12-30 " + text);
    if (t) out = *t;
    return t.has_value();
  }
  // ISO text is tried first for dates and timestamps alike; only text that is not ISO is parsed in
  // the connection's format.
  if (auto iso = IsoToDateTime(text)) {
    out = *iso;
    return true;
  }
  // The date part ends at the first blank. With no blank, find answers npos and substr takes the
  // whole text, so the size check below returns the date alone. A text shaped like "DD.MM.YYYY
  // hh:mm" splits into the date and "hh:mm", and the time is composed onto the date.
  std::string date_part = text.substr(0, text.find(' '));
  auto day = TryStrToDate(Utf8ToString(date_part), SettingsFor(date_format));
  if (!day) return false;
  out = *day;
  if (date_part.size() == text.size()) return true;
  // A time part that does not parse fails the whole text, even after the date part parsed.
  auto t = IsoToDateTime("1899-12-30 " + text.substr(date_part.size() + 1));
  if (t) out = ComposeDateTime(out, *t);
  return t.has_value();
}

void Store(sqlite3_context* ctx, int, sqlite3_value** argv) {
  // The user data is the DateFormatSetting given at registration, which the header requires to
  // outlive the connection.
  const auto* date_format = static_cast<const DateFormatSetting*>(sqlite3_user_data(ctx));
  const char* kind_text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  // A NULL kind argument gives kind 0, which falls to the default branch and passes the value
  // through unchanged.
  char kind = kind_text ? kind_text[0] : 0;
  sqlite3_value* v = argv[1];
  int type = sqlite3_value_type(v);
  if (type == SQLITE_NULL) return sqlite3_result_null(ctx);
  if (kind == 'C' && type == SQLITE_TEXT) {
    // Trailing blanks go; the text is not copied on the way (a document can be long).
    const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    int e = sqlite3_value_bytes(v);
    const int n = e;
    while (e > 0 && p[e - 1] == ' ') --e;
    // When no blank was stripped, the original value is returned as it is, with no copy. Otherwise
    // SQLite copies the shortened prefix (SQLITE_TRANSIENT): "ab  " with 4 bytes stops at e = 2
    // and yields "ab".
    if (e == n) return sqlite3_result_value(ctx, v);
    return sqlite3_result_text(ctx, p, e, SQLITE_TRANSIENT);
  }
  std::string text;
  // Only text values are copied into `text`; for numbers it stays empty until an error message
  // needs it.
  if (type == SQLITE_TEXT) text.assign(reinterpret_cast<const char*>(sqlite3_value_text(v)), size_t(sqlite3_value_bytes(v)));
  // Sets an SQL error whose message quotes the offending text and names the expected kind; each
  // caller returns right after it, so only one result is set.
  auto fail = [&](const char* what) {
    std::string msg = std::string("'") + text + "' ist kein gültiger " + what;
    sqlite3_result_error(ctx, msg.c_str(), int(msg.size()));
  };
  switch (kind) {
    case 'C':
      return sqlite3_result_value(ctx, v);  // not a text (texts are stored above)
    case 'L': {
      // Any non-zero number is true, so 0.5 stores as 1 and 0 as 0.
      if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) return sqlite3_result_int(ctx, sqlite3_value_double(v) != 0);
      std::string u = ToUpperAscii(text);
      while (!u.empty() && u.back() == ' ') u.pop_back();
      if (u.empty()) return sqlite3_result_null(ctx);
      // Words are compared after uppercasing, so "true" and ".t." count as well.
      if (u == "T" || u == "Y" || u == ".T." || u == "TRUE" || u == "J") return sqlite3_result_int(ctx, 1);
      if (u == "F" || u == "N" || u == ".F." || u == "FALSE") return sqlite3_result_int(ctx, 0);
      return fail("Wahrheitswert");
    }
    case 'D':
    case 'S':
    case 'T': {
      TDateTime when = 0;
      if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        when = sqlite3_value_double(v);
        // The number 0 is the empty date and is stored as NULL.
        if (when == 0) return sqlite3_result_null(ctx);
        // Days outside 01.01.0001 .. 31.12.9999 have no calendar date.
        if (!std::isfinite(when) || std::trunc(when) < kFirstDay || std::trunc(when) > kLastDay) {
          // For a number `text` is still empty, so SQLite's text form of the number is fetched for
          // the message.
          text = reinterpret_cast<const char*>(sqlite3_value_text(v));
          return fail(kind == 'D' ? "Datumswert" : "Zeitwert");
        }
      } else {
        // A text of blanks only is empty and becomes NULL; any other text is trimmed at both ends
        // before parsing.
        size_t first = text.find_first_not_of(' ');
        if (first == std::string::npos) return sqlite3_result_null(ctx);
        text = text.substr(first, text.find_last_not_of(' ') - first + 1);
        if (!ParseTemporal(kind, text, date_format->Get(), when))
          return fail(kind == 'D' ? "Datumswert" : "Zeitwert");
      }
      std::string out = kind == 'D' ? DateToIso(when) : DateTimeToIso(when);
      // Kind 'T' drops the first 11 characters, the length of a "YYYY-MM-DD" date and its
      // separator, keeping only the time.
      if (kind == 'T') out = out.substr(11);
      return sqlite3_result_text(ctx, out.data(), int(out.size()), SQLITE_TRANSIENT);
    }
    default:
      // Unknown kinds pass the value through unchanged.
      return sqlite3_result_value(ctx, v);
  }
}

}  // namespace

void RegisterStorageFunctions(sqlite3* db, const DateFormatSetting& date_format) {
  // Not deterministic: the result of a date text depends on the connection's date format.
  sqlite3_create_function_v2(db, "qb_store", 2, SQLITE_UTF8, const_cast<DateFormatSetting*>(&date_format), Store,
                             nullptr, nullptr, nullptr);
  // Every connection that gets qb_store also gets the xBase expression functions.
  xbase::RegisterSqlFunctions(db);
}

std::string KeyTermOf(const ColumnInfo& column, bool alone) {
  // Dates key as DTOS text and logicals as "T"/"F", both fixed-width texts that sort correctly
  // inside a concatenated key. A number that is alone in its index keys as the raw column and so
  // orders by value.
  switch (StorageOf(column.type.type)) {
    case Storage::Date: return "DTOS(" + column.name + ")";
    case Storage::Integer:
    case Storage::Real:
      if (alone) return column.name;
      // A Numeric column uses its declared width, any other number 10: a Numeric column of width 8
      // with 2 decimals gives STR(name,8,2), an Integer column STR(name,10,0).
      return "STR(" + column.name + "," + std::to_string(column.type.width > 0 && column.type.type == AdsType::Numeric ? column.type.width : 10) +
             "," + std::to_string(column.type.decimals) + ")";
    case Storage::Logical: return "IIF(" + column.name + ",\"T\",\"F\")";
    default: return column.name;
  }
}

}  // namespace qb::engine
