// Bound expression tree and the scalar routines both back ends share, so that evaluation and
// the registered SQL functions compute the same thing.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/xbase/expression.h"

namespace qb::xbase {

enum class Kind {
  kField,
  kRecNo,
  kDeleted,
  kLitChar,
  kLitNum,
  kLitDate,
  kLitLogical,
  kNeg,
  kAdd,
  kSub,
  kMul,
  kDiv,
  kConcat,
  kConcatTrim,
  kDateAdd,
  kDateSub,
  kDateDiff,
  kCompare,
  kContains,
  kAnd,
  kOr,
  kNot,
  kIif,
  kUpper,
  kLower,
  kRTrim,
  kLTrim,
  kAllTrim,
  kSubstr,
  kLeft,
  kRight,
  kStr,
  kVal,
  kDtos,
  kCtod,
  kYear,
  kMonth,
  kDay,
  kEmpty,
  kLen,
};

enum class CmpOp { kEq, kExact, kNe, kLt, kLe, kGt, kGe };

struct Node {
  Kind kind = Kind::kLitLogical;
  XType type = XType::Logical;  // Character, Memo, Numeric, Date or Logical
  int width = 0;                // character results: most characters, -1 unbounded
  bool exact = false;           // character result always exactly `width` long
  bool ci = false;              // character result derived from a case-insensitive field
  int pos = 1;                  // 1-based position in the text
  CmpOp cmp = CmpOp::kEq;
  String str;        // kLitChar
  double num = 0;    // kLitNum, kLitDate (days, 0 = empty)
  bool log = false;  // kLitLogical
  ColumnInfo col;    // kField
  std::vector<std::unique_ptr<Node>> args;

  bool IsText() const { return type == XType::Character || type == XType::Memo; }
};

[[noreturn]] void RaiseExpr(uint32_t code, std::u16string_view text, int pos, std::string_view what);

namespace core {

/// Bound of character positions and lengths (SQLite's substr() takes 32-bit arguments).
inline constexpr int64_t kMaxPosition = int64_t(1) << 29;

String Pad(std::u16string_view s, int width);
String Blanks(size_t n);
String RTrim(std::u16string_view s);
String LTrim(std::u16string_view s);
String Upper(std::u16string_view s);
String Lower(std::u16string_view s);
/// Code point order of UTF-16 texts (SQLite's BINARY order of the same texts in UTF-8).
int CompareCodePoints(std::u16string_view a, std::u16string_view b);
/// The left operand cut to the length of the right one, then compared.
int CompareCutToRight(std::u16string_view a, std::u16string_view b);
bool Contains(std::u16string_view needle, std::u16string_view hay);
/// Units [from, from + count) of a text; count 0 for none.
struct UnitRange {
  int64_t from = 0;
  int64_t count = 0;
};
/// The units SUBSTR(s, start, len) takes from a text of n units (len absent: to the end).
UnitRange SubstrRange(int64_t n, double start, std::optional<double> len);
/// The units RIGHT(s, count) takes from a text of n units.
UnitRange RightRange(int64_t n, double count);
String Substr(std::u16string_view s, double start, std::optional<double> len);
String Right(std::u16string_view s, double n);

// Texts in SQL are UTF-8; their lengths and positions count the UTF-16 units of the text as
// evaluation reads it (Utf8ToString): a character beyond U+FFFF is two units, a byte that
// begins no valid character one (U+FFFD).
/// Length of a UTF-8 text in UTF-16 units.
int64_t Utf16Length(std::string_view utf8);
/// Appends the UTF-8 form of units [from, from + count) of a UTF-8 text to `out` and answers
/// how many units that was (fewer at the text's end). A character cut in two by an end of the
/// range leaves U+FFFD for its half, as StringToUtf8 writes a lone surrogate.
int64_t AppendUtf16Units(std::string_view utf8, int64_t from, int64_t count, std::string& out);
String ConcatTrim(std::u16string_view a, std::u16string_view b);
String Str(double n, double width, double decimals);
double Val(std::u16string_view s);
bool IsEmptyText(std::u16string_view s);
/// NaN (from undefined arithmetic) counts as 0 wherever a number is used.
inline double Num(double n) { return n != n ? 0.0 : n; }

/// Dates: TDateTime whole days, 0 = empty; anything outside 0001-01-01..9999-12-31 is empty.
double NormDate(double days);
double DateFromIso(std::string_view iso);
std::string DateToIso(double days);  // "" when empty
double DateAdd(double days, double n);
double DateDiff(double a, double b);
double Ctod(std::u16string_view s);
String Dtos(double days);
int DatePart(double days, int which);  // 0 year, 1 month, 2 day; 0 when empty

}  // namespace core

/// STR width and decimals that a numeric node's key and default STR use.
void NumericFormat(const Node& n, int& width, int& decimals);

}  // namespace qb::xbase
