// The xBase expression language of the engine: filters, index keys and FOR conditions, scopes,
// locate and record evaluation. One parser, two back ends: translation to SQLite SQL, and
// direct evaluation on a record. Both follow the same rules, written down here.
//
// Grammar (EBNF; keywords, function and field names in any letter case, blanks between tokens):
//
//   expression = or ;
//   or         = and , { ".OR." , and } ;
//   and        = not , { ".AND." , not } ;
//   not        = ( ".NOT." | "!" ) , not | relation ;
//   relation   = sum , { relop , sum } ;
//   relop      = "=" | "==" | "<>" | "#" | "!=" | "<" | "<=" | ">" | ">=" | "$" ;
//   sum        = product , { ( "+" | "-" ) , product } ;
//   product    = unary , { ( "*" | "/" ) , unary } ;
//   unary      = ( "-" | "+" ) , unary | primary ;
//   primary    = number | string | date | logical | "(" , expression , ")"
//              | name , "(" , [ expression , { "," , expression } ] , ")"
//              | [ name , "->" ] , name ;                      (* the alias is ignored *)
//   name       = ( letter | "_" ) , { letter | digit | "_" } ; (* letters: ASCII and Latin-1 *)
//   number     = digit , { digit } , [ "." , digit , { digit } ] | "." , digit , { digit } ;
//   string     = '"' , { any but '"' } , '"' | "'" , { any but "'" } , "'" ;
//   date       = "{^" , yyyy , ( "-" | "/" ) , mm , ( "-" | "/" ) , dd , "}" ;
//   logical    = ".T." | ".F." | ".Y." | ".N." ;
//
// Precedence, highest first: unary sign; * /; + -; comparisons and $; .NOT. and !; .AND.; .OR.
//
// Types: character (fields padded with blanks to their width), memo (text, no width), numeric
// (double), date (empty is smaller than every date), logical. Operators:
//   N+N N-N N*N N/N     arithmetic; division by zero and other undefined results give 0
//   C+C                 concatenation
//   C-C                 concatenation that moves the left operand's trailing blanks to the end
//   D+N N+D D-N         the date moved by whole days (fraction rounded down); empty stays empty,
//                       a result outside 0001-01-01 .. 9999-12-31 is the empty date
//   D-D                 days between (an empty date counts as 30.12.1899)
//   C$C                 left contained in right; an empty left operand is never contained
//
// Comparison rules:
//   - Character, "=" (and its negations "<>", "#", "!="), "<", "<=", ">", ">=": the left operand
//     is cut to the length of the right operand, then both are compared by code point. So an
//     empty right operand equals everything, "ABC" = "AB" is true, "AB" = "ABC" is false and
//     "AB " = "AB" is true. Fields take part padded to their width.
//   - Character "==": exact; lengths and trailing blanks count.
//   - When either operand comes from a case-insensitive field (through + - SUBSTR LEFT RIGHT
//     TRIM RTRIM LTRIM ALLTRIM IIF), character comparisons and $ ignore letter case (Latin).
//   - Numeric: by value. Date: chronological, the empty date first. Logical: = == <> # != only.
//
// Functions: UPPER(c) LOWER(c) (Latin letters), TRIM(c) = RTRIM(c), LTRIM(c), ALLTRIM(c) (blanks
// only), SUBSTR(c, start [, len]) (start < 0 counts from the end, positions before the first
// become 1, len <= 0 gives ""), LEFT(c, n), RIGHT(c, n), STR(n [, width [, decimals]]) (default
// width 10 or the numeric field's width, default 0 or the field's decimals; rounded half away
// from zero, right-aligned, "*" x width when it does not fit; width 1..255, decimals 0..15),
// VAL(c) (leading blanks, sign, digits, "." and digits; 0 without digits), DTOS(d) ("YYYYMMDD",
// 8 blanks when empty), CTOD(c) ("DD.MM.YYYY" with "." "/" or "-"; day and month one or two
// digits; a two-digit year yy < 50 means 20yy, else 19yy; anything else is the empty date),
// YEAR(d) MONTH(d) DAY(d) (0 when empty), IIF(l, a, b) (a and b of one type), EMPTY(x) (blanks,
// tabs and line breaks only / 0 / empty date / .F.), LEN(c), DELETED() (always .F., deleting
// is physical), RECNO() (the rowid).
//
// Limits: 65535 characters of text, nesting depth 256. Translation to SQL refuses expressions
// that SQLite's parser could not take once the SQL sits inside a cursor's statement (from about
// 5 nested IIF to 13 nested UPPER); evaluation has no such limit. Widths, lengths and positions
// count UTF-16 code units in both back ends, as the String type does: a character beyond U+FFFF
// takes two, and a cut between them leaves U+FFFD in the SQL back end's UTF-8.
//
// Errors: EADSDatabaseError with engine::kErrExprSyntax (text that does not parse, too long or
// too deeply nested), kErrExprSemantic (unknown name, wrong argument count, type mismatch, a
// condition that is not logical) or kErrExprUnsupported (valid, but not usable here); the
// message names the 1-based position. The codes stand in the engine's table (errors.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/errors.h"
#include "platform/rtl/string.h"

struct sqlite3;
struct sqlite3_value;

namespace qb::xbase {

inline constexpr int kMaxExprLength = 65535;
inline constexpr int kMaxExprDepth = 256;
inline constexpr int kMaxKeyWidth = 4082;

enum class XType { Character, Numeric, Date, Logical, Memo, Other };

/// A column as expressions see it. `width` is the declared width of character columns and the
/// display width (STR width) of numeric ones; 0 there means "none declared" (STR uses 10).
struct ColumnInfo {
  String name;
  XType type = XType::Character;
  int width = 0;
  int decimals = 0;
  bool case_insensitive = false;
  std::string sql_ref;  // how SQL names the column, e.g. "\"NAME\"" or "t.\"NAME\""
  bool text_affinity = false;  // SQLite stores its values as TEXT, BLOB or NULL only
};

class Schema {
 public:
  virtual ~Schema() = default;
  /// The column of that name, letter case ignored; nullptr when there is none.
  virtual const ColumnInfo* Find(std::u16string_view name) const = 0;
  /// How SQL names the record number.
  virtual std::string RowIdRef() const { return "rowid"; }
};

class VectorSchema : public Schema {
 public:
  explicit VectorSchema(std::vector<ColumnInfo> columns, std::string rowid_ref = "rowid");
  const ColumnInfo* Find(std::u16string_view name) const override;
  std::string RowIdRef() const override { return rowid_ref_; }
  const std::vector<ColumnInfo>& Columns() const { return columns_; }

 private:
  std::vector<ColumnInfo> columns_;
  std::string rowid_ref_;
};

/// A value of the language. type is Character (also for memo text), Numeric, Date or Logical.
/// Dates are TDateTime days (whole days), 0 for the empty date.
struct Value {
  XType type = XType::Character;
  String str;
  double num = 0;
  bool log = false;

  static Value Char(String s) { return {XType::Character, std::move(s), 0, false}; }
  static Value Number(double n) { return {XType::Numeric, {}, n, false}; }
  static Value Date(double days) { return {XType::Date, {}, days, false}; }
  static Value Logical(bool b) { return {XType::Logical, {}, 0, b}; }
};

/// The record that evaluation reads. Get answers a field's value in any of these forms:
/// character/memo text (padding and truncation to the width happen in the evaluator), a number,
/// a date (TDateTime, 0 = empty; a time of day is dropped), a logical.
class Record {
 public:
  virtual ~Record() = default;
  virtual Value Get(const ColumnInfo& column) const = 0;
  virtual int64_t RecNo() const = 0;
};

struct Node;

/// A parsed expression bound to a schema. Cheap to copy; the schema is not referenced later.
class Expression {
 public:
  /// Parses and binds; raises EADSDatabaseError (codes above).
  Expression(std::u16string_view text, const Schema& schema);

  const String& Text() const { return text_; }
  /// Memo for text without a width, Character otherwise for text.
  XType Type() const;
  /// Most characters a character result can have; -1 when unbounded (memo).
  int Width() const;
  bool CaseInsensitive() const;
  /// Length of the key form (ToSqlKey, EvalKey); raises when the expression cannot be a key.
  int KeyWidth() const;
  /// Names of the fields used, upper case, in order of first use.
  const std::vector<String>& Fields() const { return fields_; }

  const Node& Root() const { return *root_; }

 private:
  String text_;
  std::shared_ptr<const Node> root_;
  std::vector<String> fields_;
};

/// Parses only (no schema); raises engine::kErrExprSyntax.
void CheckSyntax(std::u16string_view text);

/// SQLite boolean expression for WHERE; raises engine::kErrExprSemantic unless the result is logical.
std::string ToSqlCondition(const Expression& e);
/// SQLite value expression: character as padded TEXT, numeric REAL, date 'YYYY-MM-DD' or ''
/// when empty, logical 0/1. Never NULL.
std::string ToSqlValue(const Expression& e);
/// Index key form: TEXT of KeyWidth() characters for character (padded to its width, upper case
/// for case-insensitive fields), date (DTOS) and logical ("T"/"F") keys; a numeric expression
/// keys as its value, a REAL that is never NULL, which SQLite orders by value and stores whole
/// numbers of compactly. STR inside a character key stays text. Deterministic, usable in CREATE
/// INDEX.
std::string ToSqlKey(const Expression& e);

/// Width of NumericKey texts, the width a numeric key counts as.
inline constexpr int kNumericKeyWidth = 16;
/// A number as a text that sorts as the numbers do: 16 upper-case hexadecimal digits of its
/// bits, reordered; -0 is 0, NaN is 0. Code that keeps keys as texts keeps numeric keys so.
std::string NumericKey(double n);
void NumericKey(double n, std::string& out);
/// A seek or scope text for a numeric key: the number VAL reads from it, in key form.
std::string NumericKey(std::u16string_view text);
/// The number of a NumericKey text (its first kNumericKeyWidth characters).
double NumericKeyValue(std::string_view key);

/// A text that a character field's value, padded to its width, starts with.
struct FieldStart {
  String field;  // the column's name as the schema spells it
  String text;
};
/// What a condition's truth implies: for each `field = 'text'` (xBase "=", a case-sensitive
/// character field on the left) that is the whole condition or joined to the rest by .AND.,
/// the padded field starts with text. Empty when nothing of that shape is found.
std::vector<FieldStart> ImpliedFieldStarts(const Expression& condition);
/// A case-sensitive character field whose padded value stands in the key form of ToSqlKey.
struct LeadingField {
  String field;
  int width = 0;
};
/// The fields whose padded values begin the key form, in key order: the key is a field or a
/// concatenation, and these are its first terms up to the first that is not such a field. Empty
/// when the key does not begin with one.
std::vector<LeadingField> KeyLeadingFields(const Expression& key);
/// The text that every key of `leading` starts with when all of `starts` hold: the start of the
/// first field, followed by that of the next as long as each one fills its field. A start longer
/// than its field is cut to it (the condition then admits nothing, and the text still bounds
/// it). Empty when the first field has no start.
String ImpliedKeyStart(const std::vector<LeadingField>& leading, const std::vector<FieldStart>& starts);

/// The SQL of the functions above may call xb_upper, xb_lower, xb_str, xb_val, xb_ctod, xb_nkey,
/// xb_pad, xb_left, xb_substr, xb_right, xb_len, xb_minus, xb_dadd and xb_ddiff (UPPER, LOWER,
/// STR, VAL, CTOD of a non-literal, padding of fields and keys, SUBSTR/LEFT/RIGHT/LEN and the cut
/// of a comparison in UTF-16 units, C-C, date arithmetic, case-insensitive fields). Register them
/// on every connection that runs such SQL or holds such an index.
void RegisterSqlFunctions(sqlite3* db);

Value Evaluate(const Expression& e, const Record& rec);
/// Raises engine::kErrExprSemantic unless the result is logical.
bool EvalLogical(const Expression& e, const Record& rec);
/// Character as is; numeric as STR; date as DTOS; logical "T"/"F".
String EvalString(const Expression& e, const Record& rec);
/// The key of ToSqlKey computed on the record, as a text: a numeric key as its NumericKey.
String EvalKey(const Expression& e, const Record& rec);

/// A stored column value (or a ToSqlValue result) as a Value of that type: NULL is blanks / 0 /
/// empty date / .F.; character text padded or cut to width when width > 0.
Value ValueFromSqlite(sqlite3_value* v, XType type, int width = 0);

}  // namespace qb::xbase
