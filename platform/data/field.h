// TField: one column of a data set, read and written through typed accessors with the class
// library's conversions and conversion errors.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "platform/engine/field_value.h"
#include "platform/engine/field_types.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/string.h"

class TDataSet;

/// A date inside a Variant, so that it stays apart from plain numbers.
struct VarDate {
  TDateTime value = 0;
  bool operator==(const VarDate&) const = default;
};
/// The class library's Variant, as far as field values need it: Null (monostate), logical,
/// integer, floating point, date and text.
using Variant = std::variant<std::monostate, bool, int64_t, double, VarDate, String>;

enum TFieldType {
  ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
  ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic,
  ftWideString, ftLargeint, ftFMTBcd, ftWideMemo
};

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc };

/// The field class's view of an engine column type: data type, Size and Precision.
struct FieldShape {
  TFieldType data_type;
  int size;
  int precision;
};
FieldShape ShapeOf(const qb::engine::ColumnType& column);

class TField {
 public:
  TField(TDataSet* dataset, int index, String name, qb::engine::ColumnType column);

  const String& FieldName() const { return name_; }
  TFieldType DataType() const { return shape_.data_type; }
  int Size() const { return shape_.size; }
  int Precision() const { return shape_.precision; }
  TFieldKind FieldKind() const { return fkData; }
  int Index() const { return index_; }
  const qb::engine::ColumnType& Column() const { return column_; }
  TDataSet* DataSet() const { return dataset_; }

  bool IsNull() const;
  String AsString() const;
  int32_t AsInteger() const;
  double AsFloat() const;
  bool AsBoolean() const;
  TDateTime AsDateTime() const;
  /// Raw bytes of a blob or memo (memo text as Windows-1252, as the class library hands it).
  std::string AsBytes() const;
  /// The same bytes without copying a blob: the view points into the data set's record buffer
  /// and is valid only until the data set moves, edits, posts, refreshes or closes. A memo's
  /// text is converted into `scratch`, which must outlive the view too.
  std::string_view BytesView(std::string& scratch) const;
  /// The value in the type of the column; Null when empty.
  Variant AsVariant() const;

  /// Character columns keep at most their width and no trailing blanks.
  void SetAsString(const String& value);
  void SetAsInteger(int64_t value);
  void SetAsFloat(double value);
  void SetAsBoolean(bool value);
  void SetAsDateTime(TDateTime value);
  void SetAsBytes(const std::string& bytes);
  /// The same, taking the bytes over where it can: a blob's value, and a memo's text when the
  /// bytes are ASCII (their own UTF-8).
  void SetAsBytes(std::string&& bytes);
  /// Converts as the setter of the Variant's type does; Null clears the field.
  void SetAsVariant(const Variant& value);
  void Clear();

  /// The stored value of the record in view (null when none is in view).
  const FieldValue& Value() const;
  void SetValue(FieldValue value);

 private:
  [[noreturn]] void CannotConvert(const char16_t* target) const;
  /// Text into a text (fixed: character) column.
  void PutText(std::u16string_view text, bool fixed);
  void SetConvertedString(const String& s, qb::engine::Storage storage);
  TDataSet* dataset_;
  int index_;
  String name_;
  qb::engine::ColumnType column_;
  FieldShape shape_;
  qb::engine::Storage storage_;
};
