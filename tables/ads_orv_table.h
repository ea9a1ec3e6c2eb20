// TAdsOrvTable: the system's record table. A TAdsTable with an xBase-style record interface on
// top: moves by record number, seeks on the active index, scopes given as two key texts, index
// order by position (from 1, 0 for none), typed reads padded to the column width, blob transfer
// and record maintenance. Each method is a short sequence of driver calls; the driver's errors
// pass through unless a method says otherwise.
//
// The methods are grouped by source file: ads_orv_table.cpp (position, counting, scope, order),
// ads_orv_table_fields.cpp, ads_orv_table_blobs.cpp, ads_orv_table_maintenance.cpp.
#pragma once

#include <cstdint>

#include "platform/data/ads_table.h"
#include "platform/rtl/date_time.h"
#include "tables/mem_stream_intf.h"
#include "tables/truth_values.h"

namespace AdsOrvTable {
enum TAccessMethod { amLocal = 0, amServer = 1 };
}  // namespace AdsOrvTable

// Items of SysProp.
inline constexpr uint16_t SDE_SP_GETSOFTSEEK = 1000;
inline constexpr uint16_t SDE_SP_GETEXACT = 1100;
inline constexpr uint16_t SDE_SP_SETSOFTSEEK = 1200;
inline constexpr uint16_t SDE_SP_SETEXACT = 1300;

class TAdsOrvTable : public TAdsTable {
 public:
  using TAccessMethod = AdsOrvTable::TAccessMethod;

  /// Counts (RecCount, Count) respect filter and scope; seeks are exact.
  explicit TAdsOrvTable(TComponent* aOwner = nullptr);

  // ---- properties (stored only, apart from RecSize and the scope texts)
  Boolean SpeedMode() const { return FSpeedMode; }
  void SetSpeedMode(Boolean v) { FSpeedMode = v; }
  Boolean OEMTranslate() const { return FOEMTranslate; }
  void SetOEMTranslate(Boolean v) { FOEMTranslate = v; }
  TAccessMethod AccessMethod() const { return FAccessMethod; }
  void SetAccessMethod(TAccessMethod v) { FAccessMethod = v; }
  /// The engine's record length, fetched anew at every read.
  int32_t RecSize() { return GetRecSize(); }
  void SetRecSize(int32_t v) { FRecSize = v; }
  Boolean Softseek() const { return FSoftSeek; }
  void SetSoftseek(Boolean v) { FSoftSeek = v; }
  String ScopeBegin() const { return ScopeStart(); }
  String ScopeEnd() const { return TAdsTable::ScopeEnd(); }
  /// A changed text switches the scope off and is stored; the caller switches it on again.
  /// The same text changes nothing.
  void SetScopeBegin(const String& Value);
  void SetScopeEnd(const String& Value);

  // ---- position, counting, scope and order
  WordBool ApolloBOF() const;
  Boolean ApolloEOF() const;
  /// To a record by its number; 0, negatives and the record in view do nothing. A failed
  /// move is dropped and leaves the record in view.
  void Go(int32_t nRecord);
  void GoTop();
  void GoBottom();
  void Skip(int32_t Value);
  Boolean Seek(const String& sSeek);
  int32_t RecCount() const;
  int32_t Count() const;
  Boolean Deleted() const;
  /// 0 asks for the record in view; a negative number raises ERangeError.
  WordBool Locked(int32_t lRecNum) const;
  void AppendBlank();
  int32_t SysProp(uint16_t uiSystItem, void* vpData);
  WordBool SetScope(const String& sLowVal, const String& sHiVal);
  /// Answers the previous position; out-of-range positions select the natural order.
  int32_t SetOrder(int32_t nOrder);
  int32_t IndexOrd() const;
  int32_t TagArea(const String& sTag) const;
  String TagName(int32_t iTagArea) const;

  // ---- field reads and field information
  String GetString(const String& sField) const;
  String GetTrimString(const String& sField) const;
  double GetDouble(const String& sField) const;
  int32_t GetInteger(const String& sFieldName) const;
  Boolean GetLogical(const String& sField) const;
  int32_t GetLong(const String& sFieldName) const;
  TDateTime GetDate(const String& sFieldName) const;
  String GetDateString(const String& sFieldName) const;
  /// Caller owns the buffer: release it with mem_buffers::StrDispose.
  char16_t* GetStringEx(const String& sFieldName) const;
  /// Caller owns the buffer (null for an empty value): release it with MemDealloc.
  char* GetMemo(const String& sFieldName, int32_t iLineWidth) const;
  void MemDealloc(char* cpBuff) const;
  char16_t GetByte(const String& sFieldName) const;
  int32_t GetDateJulian(const String& sField) const;
  WordBool Empty(const String& Value) const;
  int32_t FieldWidth(const String& sField) const;
  uint16_t FieldDecimals(const String& Value) const;
  String FieldName(int32_t nField) const;
  uint16_t FieldNum(const String& Value) const;
  uint16_t FieldOffset(const String& Value) const;
  String FieldType(const String& Value) const;
  String GetIndexKeyValue(int32_t aIndex) const;

  // ---- blob transfer
  int32_t GetBlob(const String& sFieldName, void* vpVar);
  int32_t GetBlob(const String& sFieldName, String& vpVar);
  int32_t GetBlob(const String& sFieldName, IMemStream& vpVar);
  int32_t GetBlobLength(const String& sFieldName);
  int32_t PutBlob(const String& sFieldName, const void* vpVar, int32_t lSize);
  int32_t PutBlob(const String& sFieldName, const String& vpVar);
  int32_t PutBlob(const String& sFieldName, IMemStream& vpVar);
  int32_t PutBlob(const String& sFieldName, TMemoryStream& vpVar);

  // ---- record and index maintenance
  void ApolloDelete();
  Boolean EvalLogical(const String& sLogical) const;
  /// Never raises: a failure gives the empty text.
  String EvalString(const String& Value) const;
  void CloseIndexes();
  void Commit();
  /// False when the copy failed; then this table's record is as it was before.
  Boolean CopyRecord(TAdsOrvTable& sTable);
  /// Record number of the record found, or -1.
  int32_t ApolloLocate(const String& Expression, WordBool Backwards, WordBool Continue);
  Boolean Zap();
  Boolean Pack();
  Boolean AppendFrom(const String& sDummy1, uint16_t sDummy2, const String& sDummy3);
  Boolean CreateNew(const String& sCreate, int32_t n1, int32_t n2);
  Boolean CreateField(const String& sName, const String& sArt, int32_t nVorkomma, int32_t nNachKomma);
  Boolean CreateExec();
  String IndexCondition() const;
  void IndexFlip();
  String IndexKey() const;
  String IndexKeyField() const;
  int16_t IndexTag(const String& sFileName, const String& sTagName, const String& sExpression, int16_t Options,
                   Boolean Descending, const String& sForClause);
  String KeyData() const;

 private:
  int32_t GetRecSize();
  int32_t ContinueLocate(const String& Expression);

  Boolean FSpeedMode = BoolFalse;
  Boolean FOEMTranslate = BoolFalse;
  TAccessMethod FAccessMethod = AdsOrvTable::amLocal;
  int32_t FRecSize = 0;
  Boolean FSoftSeek = BoolFalse;
};
