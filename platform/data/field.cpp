/*
 * Converts between the column values a data set holds and the typed accessors of TField. Reads go
 * through Value(), which asks the owning data set for the value of column `index_`, and then
 * switch on the column's storage class to convert. Writes either hand a whole new FieldValue to
 * SetValue or fill the pending value in place through EditValue, which raises unless the data set
 * is editing or inserting and marks the column as written. A setter given a type the storage does
 * not hold formats or parses it and passes it to the setter of the storage's own type; for
 * example, SetAsInteger on a text column calls SetAsString with the decimal text. Failures raise
 * EDatabaseError for an impossible conversion, EConvertError for unreadable text and ERangeError
 * for a number outside 32 bits.
 */
#include "platform/data/field.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/data/dataset.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"

using qb::engine::AdsType;
using qb::engine::Storage;

namespace {

// Removes only trailing space characters, not tabs or other blanks; the copy is returned.
std::string Rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

bool IsAscii(std::string_view s) {
  // Eight bytes at a time; no byte may have its high bit.
  unsigned char high = 0;
  size_t i = 0;
  // memcpy into a local word reads the eight bytes without any alignment or aliasing requirement
  // on the string's data.
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, s.data() + i, 8);
    if (word & 0x8080808080808080ull) return false;
  }
  // The last 0 to 7 bytes are ORed together, so one byte of 0x80 or more makes `high` reach 0x80;
  // an empty string counts as ASCII.
  for (; i < s.size(); ++i) high |= static_cast<unsigned char>(s[i]);
  return high < 0x80;
}

// Same trimming as Rtrim, but the view still points into the caller's buffer, so no copy is made.
std::string_view RtrimView(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Fills a pending value in place, as FieldValue::Int and FieldValue::Real make it: the value keeps
// its text buffer for the next record.
void PutNumber(FieldValue& v, FieldValue::Kind kind, int64_t i, double d) {
  // Both numeric members are set: callers pass an integer with its double, or 0 with the real
  // value.
  v.kind = kind;
  v.i = i;
  v.d = d;
  v.bytes.clear();
}

// Hours, minutes and seconds only; milliseconds are dropped, so a value of 0.75 gives "18:00:00".
String TimeText(TDateTime v) {
  int h, m, s, ms;
  DecodeTime(v, h, m, s, ms);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, m, s);
  return Utf8ToString(buf);
}

}  // namespace

// A Numeric column maps its decimals to Size and its width to Precision; width 10 with 2 decimals
// gives ftBCD with size 2 and precision 10.
FieldShape ShapeOf(const qb::engine::ColumnType& c) {
  switch (c.type) {
    case AdsType::Logical: return {ftBoolean, 0, 0};
    case AdsType::Numeric: return {ftBCD, c.decimals, c.width};
    case AdsType::Date:
    case AdsType::CompactDate: return {ftDate, 0, 0};
    case AdsType::String:
    case AdsType::CIString:
    case AdsType::VarCharFox: return {ftString, c.width, 0};
    case AdsType::Memo:
    case AdsType::VarChar: return {ftMemo, 0, 0};
    case AdsType::Binary:
    case AdsType::System: return {ftBlob, 0, 0};
    case AdsType::Image: return {ftGraphic, 0, 0};
    case AdsType::Double: return {ftFloat, 0, 0};
    case AdsType::Integer: return {ftInteger, 0, 0};
    case AdsType::ShortInt: return {ftSmallint, 0, 0};
    case AdsType::Time: return {ftTime, 0, 0};
    case AdsType::Timestamp:
    case AdsType::ModTime: return {ftDateTime, 0, 0};
    case AdsType::AutoInc: return {ftAutoInc, 0, 0};
    case AdsType::Raw: return {ftBytes, c.width, 0};
    case AdsType::VarBinaryFox: return {ftVarBytes, c.width, 0};
    case AdsType::CurDouble:
    case AdsType::Money: return {ftCurrency, 0, 0};
    case AdsType::Reserved1:
    case AdsType::RowVersion: return {ftLargeint, 0, 0};
    case AdsType::NChar: return {ftWideString, c.width, 0};
    case AdsType::NVarChar:
    case AdsType::NMemo: return {ftWideMemo, 1, 0};
  }
  // A type value outside the cases above reaches this line and is reported as ftUnknown.
  return {ftUnknown, 0, 0};
}

// Shape and storage class are worked out once here; storage_ selects the conversion branch in
// every accessor below.
TField::TField(TDataSet* dataset, int index, String name, qb::engine::ColumnType column)
    : dataset_(dataset),
      index_(index),
      name_(std::move(name)),
      column_(column),
      shape_(ShapeOf(column)),
      storage_(StorageOf(column.type)) {}

// The field keeps no value of its own; each read goes to the data set, so it shows the record in
// view, or the pending one while editing.
const FieldValue& TField::Value() const { return dataset_->CurrentValue(index_); }

void TField::SetValue(FieldValue value) { dataset_->SetCurrentValue(index_, std::move(value)); }

// An empty text or blob counts as null except in a character column (Storage::Text): an empty memo
// is null, while an empty character value is not.
bool TField::IsNull() const {
  const FieldValue& v = Value();
  return v.IsNull() || ((v.kind == FieldValue::Kind::Text || v.kind == FieldValue::Kind::Blob) && v.bytes.empty() &&
                        storage_ != Storage::Text);
}

// Declared [[noreturn]], which lets the default branches of the value-returning switches below end
// without a return.
void TField::CannotConvert(const char16_t* target) const {
  throw EDatabaseError(Format(u"Feld '%s' kann nicht als Typ %s verwendet werden", {name_, String(target)}));
}

// Character text loses its trailing blanks. A timestamp gets a time only when it has a fraction:
// 45000.0 gives the date alone, while 45000.5 adds " 12:00:00".
String TField::AsString() const {
  const FieldValue& v = Value();
  if (v.IsNull()) return String();
  switch (storage_) {
    case Storage::Text:
      if (v.kind == FieldValue::Kind::Text) return Utf8ToString(RtrimView(v.bytes));
      // A character column holding a blob is decoded as ANSI, and one holding a number is
      // formatted.
      return v.kind == FieldValue::Kind::Blob ? AnsiToString(Rtrim(v.bytes)) : Utf8ToString(Rtrim(StringToUtf8(v.kind == FieldValue::Kind::Real ? FloatToStr(v.d) : IntToStr(v.i))));
    case Storage::Memo:
      return v.kind == FieldValue::Kind::Blob ? AnsiToString(v.bytes) : Utf8ToString(v.bytes);
    case Storage::Blob:
      return AnsiToString(v.bytes);
    case Storage::Logical:
      return AsBoolean() ? u"True" : u"False";
    case Storage::Integer:
      // A real in an integer column is truncated toward zero here, so 3.7 gives "3".
      return IntToStr(v.kind == FieldValue::Kind::Real ? int64_t(v.d) : v.i);
    case Storage::Real:
      return FloatToStr(v.kind == FieldValue::Kind::Integer ? double(v.i) : v.d);
    case Storage::Date:
      return DateToStr(AsDateTime());
    case Storage::Time:
      return TimeText(AsDateTime());
    case Storage::Timestamp: {
      TDateTime t = AsDateTime();
      String s = DateToStr(t);
      if (t != std::floor(t)) s += u" " + TimeText(t);
      return s;
    }
  }
  return String();
}

int32_t TField::AsInteger() const {
  const FieldValue& v = Value();
  if (v.IsNull()) return 0;
  switch (storage_) {
    case Storage::Integer:
    case Storage::Real: {
      // nearbyint rounds in the current rounding mode, which is half-to-even by default: 2.5
      // becomes 2 and 3.5 becomes 4.
      double d = v.kind == FieldValue::Kind::Real ? std::nearbyint(v.d) : double(v.i);
      // The range is checked on the double before the cast, because converting an out-of-range
      // double to int32_t is undefined.
      if (d < std::numeric_limits<int32_t>::min() || d > std::numeric_limits<int32_t>::max())
        throw ERangeError(u"Fehler bei Bereichsprüfung");
      return int32_t(d);
    }
    case Storage::Text:
    case Storage::Memo: {
      int64_t n = StrToInt(AsString());
      if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
        throw EConvertError(Format(u"'%s' ist kein gültiger Integerwert", {AsString()}));
      return int32_t(n);
    }
    default:
      CannotConvert(u"Integer");
  }
}

double TField::AsFloat() const {
  const FieldValue& v = Value();
  // Dates and times convert to their TDateTime serial number.
  if (v.IsNull()) return 0;
  switch (storage_) {
    case Storage::Integer:
    case Storage::Real:
      return v.kind == FieldValue::Kind::Real ? v.d : double(v.i);
    case Storage::Text:
    case Storage::Memo:
      return StrToFloat(AsString());
    case Storage::Date:
    case Storage::Time:
    case Storage::Timestamp:
      return AsDateTime();
    default:
      CannotConvert(u"Float");
  }
}

// Text is judged by its first character alone: "Yes" and "Ja" give true, "No" gives false, and "0"
// raises.
bool TField::AsBoolean() const {
  const FieldValue& v = Value();
  if (v.IsNull()) return false;
  switch (storage_) {
    case Storage::Logical:
      return (v.kind == FieldValue::Kind::Real ? v.d : double(v.i)) != 0;
    case Storage::Text:
    case Storage::Memo: {
      String s = AsString();
      if (s.empty()) return false;
      char16_t c = s[0];
      if (c == u'T' || c == u't' || c == u'Y' || c == u'y' || c == u'J' || c == u'j') return true;
      if (c == u'F' || c == u'f' || c == u'N' || c == u'n') return false;
      throw EConvertError(Format(u"'%s' ist kein gültiger boolescher Wert", {s}));
    }
    default:
      CannotConvert(u"Boolean");
  }
}

TDateTime TField::AsDateTime() const {
  const FieldValue& v = Value();
  if (v.IsNull()) return 0;
  switch (storage_) {
    case Storage::Date:
    case Storage::Timestamp: {
      // Dates are stored as ISO text; a numeric kind is taken as the serial number itself.
      if (v.kind != FieldValue::Kind::Text) return v.kind == FieldValue::Kind::Real ? v.d : double(v.i);
      // Text that IsoToDateTime cannot read gives 0, the same as a null date.
      auto t = IsoToDateTime(v.bytes);
      return t ? *t : 0;
    }
    case Storage::Time: {
      // A time is stored without a date, so a day is put in front to give IsoToDateTime a full
      // timestamp; SetAsDateTime strips that same 11-character prefix.
      auto t = IsoToDateTime("1899-12-30 " + v.bytes);
      return t ? *t : 0;
    }
    case Storage::Text:
    case Storage::Memo:
      return StrToDate(AsString());
    default:
      CannotConvert(u"DateTime");
  }
}

std::string TField::AsBytes() const {
  const FieldValue& v = Value();
  if (v.IsNull()) return {};
  // A blob is returned unchanged; anything else goes through AsString and is encoded as ANSI.
  if (v.kind == FieldValue::Kind::Blob) return v.bytes;
  return StringToAnsi(AsString());
}

std::string_view TField::BytesView(std::string& scratch) const {
  const FieldValue& v = Value();
  if (v.IsNull()) return {};
  // The view points into the record's buffer; only the converted case uses `scratch`.
  if (v.kind == FieldValue::Kind::Blob) return v.bytes;
  scratch = StringToAnsi(AsString());
  return scratch;
}

void TField::SetAsString(const String& s) {
  // Text into a text column, nearly every call: kept apart from the conversions to other types.
  const Storage storage = storage_;
  // Text and memo columns skip the switch in SetConvertedString and go straight to PutText.
  if (storage == Storage::Text || storage == Storage::Memo) return PutText(s, storage == Storage::Text);
  SetConvertedString(s, storage);
}

void TField::PutText(std::u16string_view text, bool fixed) {
  if (fixed) {
    // Width is counted in UTF-16 units, and blanks are trimmed after the cut: width 5 turns "ab
    // cd" into "ab   " and then "ab". A width of 0 or less means no limit.
    if (column_.width > 0 && text.size() > size_t(column_.width)) text = text.substr(0, size_t(column_.width));
    while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  }
  // Converted straight into the pending value, whose buffer is reused from record to record.
  FieldValue& v = dataset_->EditValue(index_);
  v.kind = FieldValue::Kind::Text;
  v.i = 0;
  v.d = 0;
  AssignUtf8(v.bytes, text);
}

// For every storage other than text, memo and blob, a blank string (after Trim) clears the field
// instead of storing zero or false.
void TField::SetConvertedString(const String& s, Storage storage) {
  switch (storage) {
    case Storage::Text:
    case Storage::Memo:
      return PutText(s, storage == Storage::Text);
    case Storage::Blob:
      return SetValue(FieldValue::Blob(StringToAnsi(s)));
    case Storage::Logical:
      if (Trim(s).empty()) return Clear();
      {
        char16_t c = Trim(s)[0];
        bool t = c == u'T' || c == u't' || c == u'Y' || c == u'y' || c == u'J' || c == u'j';
        bool f = c == u'F' || c == u'f' || c == u'N' || c == u'n';
        if (!t && !f) throw EConvertError(Format(u"'%s' ist kein gültiger boolescher Wert", {s}));
        return SetAsBoolean(t);
      }
    case Storage::Integer:
      if (Trim(s).empty()) return Clear();
      return SetAsInteger(StrToInt(s));
    case Storage::Real:
      if (Trim(s).empty()) return Clear();
      return SetAsFloat(StrToFloat(s));
    case Storage::Date:
    case Storage::Timestamp:
      if (Trim(s).empty()) return Clear();
      return SetAsDateTime(StrToDate(s));
    case Storage::Time:
      if (Trim(s).empty()) return Clear();
      // A time given as text is stored trimmed, exactly as written, without parsing.
      return SetValue(FieldValue::Text(StringToUtf8(Trim(s))));
  }
}

void TField::SetAsInteger(int64_t value) {
  switch (storage_) {
    // An integer column keeps the value in `i` and its double in `d`; a real column keeps only
    // `d`.
    case Storage::Integer: return PutNumber(dataset_->EditValue(index_), FieldValue::Kind::Integer, value, double(value));
    case Storage::Real: return PutNumber(dataset_->EditValue(index_), FieldValue::Kind::Real, 0, double(value));
    // A logical column stores 1 for any non-zero value and 0 for zero.
    case Storage::Logical: return SetValue(FieldValue::Int(value != 0));
    case Storage::Text:
    case Storage::Memo: return SetAsString(IntToStr(value));
    default: CannotConvert(u"Integer");
  }
}

void TField::SetAsFloat(double value) {
  switch (storage_) {
    case Storage::Integer: {
      // The value is rounded in the current rounding mode, not truncated, unlike the reading side
      // in AsVariant.
      const int64_t whole = int64_t(std::nearbyint(value));
      return PutNumber(dataset_->EditValue(index_), FieldValue::Kind::Integer, whole, double(whole));
    }
    case Storage::Real: return PutNumber(dataset_->EditValue(index_), FieldValue::Kind::Real, 0, value);
    case Storage::Text:
    case Storage::Memo: return SetAsString(FloatToStr(value));
    case Storage::Date:
    case Storage::Time:
    case Storage::Timestamp: return SetAsDateTime(value);
    default: CannotConvert(u"Float");
  }
}

void TField::SetAsBoolean(bool value) {
  switch (storage_) {
    case Storage::Logical: return SetValue(FieldValue::Int(value));
    case Storage::Text:
    // AsBoolean reads these words back by their first letter.
    case Storage::Memo: return SetAsString(value ? u"True" : u"False");
    default: CannotConvert(u"Boolean");
  }
}

void TField::SetAsDateTime(TDateTime value) {
  switch (storage_) {
    case Storage::Date: {
      // A value of 0 means no date and clears the field, which matches AsDateTime returning 0 for
      // a null.
      if (value == 0) return Clear();
      // Written straight into the pending value, whose buffer is reused from record to record.
      FieldValue& v = dataset_->EditValue(index_);
      v.kind = FieldValue::Kind::Text;
      v.i = 0;
      v.d = 0;
      DateToIso(value, v.bytes);
      return;
    }
    case Storage::Timestamp:
      if (value == 0) return Clear();
      return SetValue(FieldValue::Text(DateTimeToIso(value)));
    // The first 11 characters, the date and its separator, are dropped, leaving only the time that
    // AsDateTime's Time branch expects.
    case Storage::Time: return SetValue(FieldValue::Text(DateTimeToIso(value).substr(11)));
    case Storage::Real: return SetValue(FieldValue::Real(value));
    case Storage::Text:
    // Only the date part reaches a text column; the time of day is lost.
    case Storage::Memo: return SetAsString(DateToStr(value));
    default: CannotConvert(u"DateTime");
  }
}

void TField::SetAsBytes(const std::string& bytes) {
  switch (storage_) {
    case Storage::Blob: return SetValue(FieldValue::Blob(bytes));
    case Storage::Text:
    // The bytes are taken as ANSI and decoded into text first.
    case Storage::Memo: return SetAsString(AnsiToString(bytes));
    default: CannotConvert(u"Blob");
  }
}

void TField::SetAsBytes(std::string&& bytes) {
  const Storage storage = storage_;
  if (storage == Storage::Blob) return SetValue(FieldValue::Blob(std::move(bytes)));
  // ASCII bytes are identical in ANSI and UTF-8, so only an ASCII memo can take the buffer over as
  // it is. Any other case, including a character column with its width limit, goes through the
  // copying overload.
  if (storage != Storage::Memo || !IsAscii(bytes)) return SetAsBytes(bytes);
  FieldValue& v = dataset_->EditValue(index_);
  v.kind = FieldValue::Kind::Text;
  v.i = 0;
  v.d = 0;
  v.bytes = std::move(bytes);
}

// The blank and zero cases of the setters above all end here.
void TField::Clear() { SetValue(FieldValue()); }

Variant TField::AsVariant() const {
  if (IsNull()) return std::monostate();
  switch (storage_) {
    case Storage::Logical: return AsBoolean();
    // A real is truncated and kept at 64 bits without a range check: 3e9 passes here, while
    // AsInteger raises for it.
    case Storage::Integer: return int64_t(Value().kind == FieldValue::Kind::Real ? Value().d : Value().i);
    case Storage::Real: return AsFloat();
    case Storage::Date:
    case Storage::Time:
    case Storage::Timestamp: return VarDate{AsDateTime()};
    // Text, memo and blob columns all produce a String.
    default: return AsString();
  }
}

// Each alternative of the Variant is passed to the setter of its own type, so that setter's
// conversions and errors apply.
void TField::SetAsVariant(const Variant& value) {
  std::visit(
      [this](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) Clear();
        else if constexpr (std::is_same_v<T, bool>) SetAsBoolean(v);
        else if constexpr (std::is_same_v<T, int64_t>) SetAsInteger(v);
        else if constexpr (std::is_same_v<T, double>) SetAsFloat(v);
        else if constexpr (std::is_same_v<T, VarDate>) SetAsDateTime(v.value);
        else SetAsString(v);
      },
      value);
}
