// TAdsTable: a live cursor over one table of the connection, in natural order or the order of
// an index tag, with a filter (xBase expression) and a scope (two key texts). Records are
// addressed by their record number; every move is a query from the current position (see
// platform/engine/cursor.h), so rows written through other cursors of the connection are seen
// at the next move.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/data/ads_dataset.h"
#include "platform/data/blob_stream.h"
#include "platform/engine/cursor.h"

enum TAdsFilterOption { IGNORE_WHEN_COUNTING, RESPECT_WHEN_COUNTING };
enum TAdsScopeOption { IGNORE_SCOPES_WHEN_COUNTING, RESPECT_SCOPES_WHEN_COUNTING };
enum TAdsSeekType { stHARD, stSOFT };
enum TAdsIndexOption { optDESCENDING = 1 };
enum TAdsStringOption { optNONE, optRTRIM };

/// The engine's column types as the driver hands them out: code - 1.
enum TAdsFieldTypes : int {
  AdsfldLOGICAL, AdsfldNUMERIC, AdsfldDATE, AdsfldSTRING, AdsfldMEMO, AdsfldBINARY, AdsfldIMAGE,
  AdsfldVARCHAR, AdsfldCOMPACTDATE, AdsfldDOUBLE, AdsfldINTEGER, AdsfldSHORTINT, AdsfldTIME,
  AdsfldTIMESTAMP, AdsfldAUTOINC, AdsfldRAW, AdsfldCURDOUBLE, AdsfldMONEY, AdsfldRESERVED1,
  AdsfldCISTRING, AdsfldROWVERSION, AdsfldMODTIME, AdsfldVARCHAR_FOX, AdsfldVARBINARY_FOX,
  AdsfldSYSTEM, AdsfldNCHAR, AdsfldNVARCHAR, AdsfldNMEMO
};

struct TAdsTableOptions {
  bool AdsRightsCheck = true;
  TAdsFilterOption AdsFilterOptions = IGNORE_WHEN_COUNTING;
  TAdsScopeOption AdsScopeOptions = IGNORE_SCOPES_WHEN_COUNTING;
};

struct TIndexDef {
  String Name;
  String Fields;      // upper-case field names joined by ";"
  String Expression;  // xBase key expression
  bool Descending = false;
};

struct TFieldDef {
  String Name;
  TFieldType DataType;
  int Size;
  int Precision;
};

class TDataSet;

class TFieldDefs {
 public:
  explicit TFieldDefs(const TDataSet& owner) : owner_(owner) {}
  const std::vector<TFieldDef>& Items() const { return defs_; }
  /// Raises EDatabaseError "Das Feld '%s' wurde nicht gefunden" (letter case ignored).
  const TFieldDef& Find(const String& name) const;
  void Assign(std::vector<TFieldDef> defs) { defs_ = std::move(defs); }

 private:
  const TDataSet& owner_;  // names the data set in the not-found message
  std::vector<TFieldDef> defs_;
};

class TAdsExtendedTable : public TAdsExtendedDataSet {
 public:
  using TAdsExtendedDataSet::TAdsExtendedDataSet;
  ~TAdsExtendedTable() override;

  String TableName;
  bool Exclusive = false;
  bool StoreActive = true;
  TAdsTableOptions AdsTableOptions;

  /// Physical record number of the record in view, 0 when none; raises on a closed table.
  int64_t RecNo() const;
  /// Records under the counting options; raises on a closed table.
  int64_t RecordCount() const;

  // Index order.
  const String& IndexName() const { return index_name_; }
  /// Ends a pending edit or insert, switches the scope off, activates the tag and keeps the
  /// record in view; restores the old name and raises when the tag cannot be made active.
  /// On a closed table it only stores the name.
  void SetIndexName(const String& name);
  /// The table's tags, read when it opens (and again after AdsCreateIndex/AdsCloseAllIndexes).
  const std::vector<TIndexDef>& IndexDefs() const { return index_defs_; }
  const TFieldDefs& FieldDefs() const { return field_defs_; }

  // Filter.
  const String& Filter() const { return filter_; }
  void SetFilter(const String& expression);
  bool Filtered() const { return filtered_; }
  void SetFiltered(bool on);

  // Scope: the setters only store the texts; switching Scoped on applies them to the active index.
  const String& ScopeStart() const { return scope_start_; }
  const String& ScopeEnd() const { return scope_end_; }
  /// Raise EADSDatabaseError 5121 "Scope text length exceeded 4082" for longer texts.
  void SetScopeStart(const String& text);
  void SetScopeEnd(const String& text);
  bool Scoped() const { return scoped_; }
  /// Switching to the state it already has does nothing. On an open table without an active
  /// index, switching on raises 5121
  /// "Cannot activate scope when there is no active index."
  void SetScoped(bool on);

  /// The table's engine handle and the handle that orders it (an index's when one is active).
  uint64_t Handle() const;
  uint64_t ActiveHandle() const;

  // The driver's record-level calls.
  /// Ends a pending edit or insert, then shows the record with that number; a number past the
  /// last record leaves the table past its end (Eof set, no record in view).
  void AdsGotoRecord(int64_t record);
  bool AdsSeek(const String& key, TAdsSeekType type);
  bool AdsIsRecordDeleted(int64_t record) const;
  bool AdsIsRecordLocked(uint32_t record) const;
  /// Byte length of a blob or memo value (memo text counted in Windows-1252 bytes).
  int64_t AdsGetBinaryLength(const String& field) const;
  /// The engine's text of a column: character columns padded to their width (optNONE).
  String AdsGetString(const String& field, TAdsStringOption option) const;
  /// Julian day number of a date column; 0 for an empty date.
  int32_t AdsGetJulian(const String& field) const;
  int32_t AdsGetFieldOffset(const String& field) const;
  int32_t AdsGetRecordLength() const;
  TAdsFieldTypes AdsGetFieldType(const String& field) const;
  bool AdsEvalLogicalExpr(const String& expression) const;
  String AdsEvalStringExpr(const String& expression) const;
  /// Searches from the record in view, forward or backward in the current order, for a record
  /// that satisfies the expression; shows it when found.
  bool AdsLocate(const String& expression, bool forward);
  /// Record number of the record in view (0 when none).
  int64_t AdsGetRecordNum(TAdsFilterOption option) const;
  void AdsZapTable();
  void AdsPackTable();
  void AdsCloseAllIndexes();
  String AdsGetIndexExpr() const;
  String AdsGetIndexCondition() const;
  void AdsCreateIndex(const String& file_name, const String& tag, const String& expression,
                      const String& condition, const String& while_condition, int options);

  /// The engine cursor, while open (for the engine call on index handles); a deferred move is
  /// made first, so that changing the cursor does not change where it goes.
  qb::engine::Cursor* EngineCursor() const {
    Settle();
    return cursor_.get();
  }

 protected:
  String FieldMessageName() const override { return Name.empty() ? TableName : Name; }
  void InternalOpen() override;
  void InternalClose() override;
  bool InternalFirst() override;
  bool InternalLast() override;
  bool InternalNext() override;
  bool InternalPrior() override;
  bool InternalRefresh() override;
  void InternalPost(bool inserting) override;
  bool InternalDelete() override;

 private:
  bool Show(bool found);
  void ApplyIndex(const String& name);
  void ApplyFilter();
  void ApplyScope();
  void ReadIndexDefs();
  /// Shows `row` when given, else the first record; keeps the state of an empty result.
  void Reposition(std::optional<int64_t> rowid);
  /// The same when the position or the record in view is next read; a move before that (First
  /// after switching a scope on) replaces it.
  void DeferReposition(std::optional<int64_t> rowid);
  void SettleMove() override;
  const qb::engine::ColumnInfo& Column(const String& field) const;

  std::unique_ptr<qb::engine::Cursor> cursor_;
  qb::engine::CursorRow row_;
  qb::engine::CursorRow next_;
  bool row_qualified_ = false;  // row_ was read within the filter, scope and FOR condition
  std::optional<int64_t> deferred_rowid_;  // the record a deferred reposition keeps in view
  std::vector<int> bound_;      // columns a post writes
  String index_name_;
  std::vector<TIndexDef> index_defs_;
  TFieldDefs field_defs_{*this};
  String filter_;
  bool filtered_ = false;
  String scope_start_, scope_end_;
  bool scoped_ = false;
  uint64_t handle_ = 0;
  uint64_t index_handle_ = 0;
};

class TAdsTable : public TAdsExtendedTable {
 public:
  using TAdsExtendedTable::TAdsExtendedTable;
};

/// The client engine's call on an index handle: usReverseDirection 1 orders the index against
/// its own direction, 0 along it. Answers 0, or 5121 for an unknown handle.
uint32_t AdsSetIndexDirection(uint64_t hIndex, uint16_t usReverseDirection);
