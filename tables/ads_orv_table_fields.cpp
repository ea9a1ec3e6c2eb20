/*
 * Implements the table's field reads and field information. Most reads use FieldByName and raise
 * for an unknown name. GetTrimString, GetDouble, GetInteger, FieldNum and FieldType go through
 * ReadOr and answer an empty value instead. Type letters come from the data-set type for
 * calculated fields and from the engine's column type for all others. Text and memo buffers are
 * allocated through mem_buffers and are the caller's to release.
 */
#include <initializer_list>

#include "platform/rtl/codepage.h"
#include "tables/ads_orv_table.h"
#include "tables/mem_buffers.h"

namespace {

// The tolerant readers: a name the table lacks (or a closed table) gives `empty`.
template <class T, class Read>
T ReadOr(const TDataSet& ds, const String& name, T empty, Read read) {
  const TField* f = ds.FindField(name);
  return f ? read(*f) : empty;
}

bool OneOf(TFieldType t, std::initializer_list<TFieldType> types) {
  for (TFieldType x : types)
    if (t == x) return true;
  return false;
}

const char16_t* LetterOfDataType(TFieldType t) {
  // C is character, N numeric, L logical and M memo. Unlisted types, including dates, give the
  // empty letter here, whereas the engine mapping below answers D for them.
  if (OneOf(t, {ftString, ftWideString})) return u"C";
  if (OneOf(t, {ftSmallint, ftInteger, ftWord, ftFloat, ftCurrency, ftAutoInc})) return u"N";
  if (t == ftBoolean) return u"L";
  if (OneOf(t, {ftBlob, ftMemo})) return u"M";
  return u"";
}

const char16_t* LetterOfEngineType(TAdsFieldTypes t) {
  switch (t) {
    case AdsfldLOGICAL: return u"L";
    case AdsfldNUMERIC: case AdsfldDOUBLE: case AdsfldINTEGER: case AdsfldSHORTINT:
    case AdsfldAUTOINC: case AdsfldCURDOUBLE: case AdsfldMONEY: return u"N";
    case AdsfldDATE: case AdsfldTIME: case AdsfldTIMESTAMP: case AdsfldMODTIME: return u"D";
    case AdsfldSTRING: case AdsfldCISTRING: return u"C";
    // VARCHAR counts as M here, not C.
    case AdsfldMEMO: case AdsfldBINARY: case AdsfldIMAGE: case AdsfldVARCHAR: return u"M";
    default: return u"";
  }
}

void PadTo(String& s, int width) {
  // This only pads: a text already at or over the width stays as it is, and a width of 0 or less
  // adds nothing. For example, "ab" at width 5 becomes "ab" followed by three blanks.
  if (width > 0 && s.size() < size_t(width)) s.append(size_t(width) - s.size(), u' ');
}

}  // namespace

String TAdsOrvTable::GetString(const String& sField) const {
  // Callers pass existing columns only; any other name gets the field-not-found error.
  const TField& f = FieldByName(sField);
  String s;
  // With no current record (both Bof and Eof true), the answer is the field width in blanks, so
  // fixed-width callers still get a full column.
  if (Eof() && Bof()) {
    PadTo(s, f.Size());
    return s;
  }
  s = f.AsString();
  // Integer, float, date, time and blob or memo texts stay unpadded. Other types come back padded,
  // for example "abc" in a 10-wide string becomes 10 characters long.
  if (!OneOf(f.DataType(), {ftInteger, ftFloat, ftDate, ftTime, ftDateTime, ftBlob, ftMemo})) PadTo(s, f.Size());
  return s;
}

String TAdsOrvTable::GetTrimString(const String& sField) const {
  return ReadOr(*this, sField, String(), [](const TField& f) { return f.AsString(); });
}

double TAdsOrvTable::GetDouble(const String& sField) const {
  return ReadOr(*this, sField, 0.0, [](const TField& f) { return f.AsFloat(); });
}

int32_t TAdsOrvTable::GetInteger(const String& sFieldName) const {
  return ReadOr(*this, sFieldName, int32_t(0), [](const TField& f) { return f.AsInteger(); });
}

uint16_t TAdsOrvTable::FieldNum(const String& Value) const {
  return ReadOr(*this, Value, uint16_t(0), [](const TField& f) { return uint16_t(f.Index()); });
}

String TAdsOrvTable::FieldType(const String& Value) const {
  return ReadOr(*this, Value, String(), [this](const TField& f) {
    // Calculated fields have no engine column, so their letter comes from the data-set type.
    if (f.FieldKind() == fkCalculated) return String(LetterOfDataType(f.DataType()));
    return String(LetterOfEngineType(AdsGetFieldType(f.FieldName())));
  });
}

Boolean TAdsOrvTable::GetLogical(const String& sField) const { return AsBoolean(FieldByName(sField).AsBoolean()); }
int32_t TAdsOrvTable::GetLong(const String& sFieldName) const { return FieldByName(sFieldName).AsInteger(); }
TDateTime TAdsOrvTable::GetDate(const String& sFieldName) const { return FieldByName(sFieldName).AsDateTime(); }
String TAdsOrvTable::GetDateString(const String& sFieldName) const { return FieldByName(sFieldName).AsString(); }
WordBool TAdsOrvTable::Empty(const String& Value) const { return AsWordBool(FieldByName(Value).IsNull()); }
int32_t TAdsOrvTable::FieldWidth(const String& sField) const { return FieldByName(sField).Size(); }

char16_t* TAdsOrvTable::GetStringEx(const String& sFieldName) const {
  return mem_buffers::StrNew(FieldByName(sFieldName).AsString());
}

char* TAdsOrvTable::GetMemo(const String& sFieldName, int32_t) const {
  std::string text = StringToAnsi(FieldByName(sFieldName).AsString());
  // An empty memo answers null, so callers must check for null before using the result or passing
  // it to MemDealloc.
  return text.empty() ? nullptr : mem_buffers::AnsiBufferNew(text);
}

void TAdsOrvTable::MemDealloc(char* cpBuff) const { mem_buffers::AnsiBufferDispose(cpBuff); }

char16_t TAdsOrvTable::GetByte(const String& sFieldName) const {
  String s = AdsGetString(sFieldName, optNONE);
  // Answers the first character of the unconverted engine string, or NUL when that string is
  // empty.
  return s.empty() ? u'\0' : s[0];
}

int32_t TAdsOrvTable::GetDateJulian(const String& sField) const { return AdsGetJulian(sField); }

uint16_t TAdsOrvTable::FieldDecimals(const String& Value) const {
  return uint16_t(FieldDefs().Find(Value).Precision);
}

String TAdsOrvTable::FieldName(int32_t nField) const { return Fields(nField).FieldName(); }

uint16_t TAdsOrvTable::FieldOffset(const String& Value) const { return uint16_t(AdsGetFieldOffset(Value)); }

int32_t TAdsOrvTable::GetRecSize() {
  // The stored length is refreshed from the driver on every call, so a value set through
  // SetRecSize lasts only until the next read.
  FRecSize = AdsGetRecordLength();
  return FRecSize;
}

String TAdsOrvTable::GetIndexKeyValue(int32_t aIndex) const {
  const auto& defs = IndexDefs();
  // Positions count from 1, as in IndexOrd.
  if (aIndex <= 0 || size_t(aIndex) > defs.size()) return String();
  String key;
  const String& list = defs[size_t(aIndex) - 1].Fields;
  size_t start = 0;
  // The loop runs once past the last separator so the final name is read. For "A;B" it takes "A",
  // then "B" at start 2, and stops when start reaches 4.
  while (start <= list.size()) {
    size_t end = list.find(u';', start);
    if (end == String::npos) end = list.size();
    String name = list.substr(start, end - start);
    // Empty pieces, as in "A;;B", and names the table lacks are skipped. Each part is GetString's
    // padded text, so every part keeps its column width in the key.
    if (!name.empty() && FindField(name)) key += GetString(name);
    start = end + 1;
  }
  return key;
}
