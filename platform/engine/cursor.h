// A live keyset cursor over one table: position = (key in the current order, record number).
// Every move is an indexed query from the position, with the filter, the scope and the index's
// FOR condition in its WHERE clause; no table is ever read whole. Rows are read ahead in
// batches, and the batch is dropped as soon as the connection has written or rolled back
// anything (to a savepoint too), so rows written through another cursor of the connection are
// seen at the next move. A batch that came back short also knows that the order ends after it.
// Statements are prepared once per shape and reused; a scope's ends and a position are bound,
// not written into the SQL.
//
// Orders: natural (record numbers) or an index tag, ascending or descending. Keys are TEXT (the
// tag's key form, see xbase/expression.h). Scope ends and seek texts are key texts: a scope
// admits keys k with lo <= k and k's first length(hi) characters <= hi; a seek finds the first
// key that starts with the text (soft: or the first key after it). For a numeric key the texts
// are numbers, compared by value.
//
// A filter that holds `field = 'text'` on the fields a tag's key begins with (see
// xbase::ImpliedFieldStarts and ImpliedKeyStart) also bounds that key: every record it admits has
// a key starting with the texts, so the statements search the tag's index from there and stop
// behind it. In the active tag's order that is a range of the order's own index. In natural
// order a tag whose whole key the filter pins answers it: the index holds the equal keys in
// record order. The filter itself stays in the statements, so the records and their order are
// those of the filter alone.
//
// Otherwise, when another tag's key is bounded (a tag order whose own key is not, or natural
// order with a start that spans several keys), the index holds the records in another order
// than the walk's. The cursor then reads the records the filter and scope admit from that
// tag's range once, as their record numbers and keys in the current order, and walks that set,
// reading each record by its number. The set stays while no row of the table changes (the
// connection's table versions and the file's data version tell); a write to the table reads it
// anew at the next move, once the cursor has moved a quarter as often as the last read took
// records (until then, as in a walk that keeps changing its own table, it moves as without the
// tag). A range of more than kMaxFilterSet records is not kept: while the table stays, the walk
// reads the order as without the tag.
//
// A filter without a scope may have to read far for the first or last record: when the same
// end is read again while nothing can have changed (no write of the connection, no commit of
// another to the file, the same order, filter and scope), the rows it read answer again.
//
// A cursor is used only under its connection's lock (Connection::mutex()): the server holds it
// for each statement and procedure call, and the library's code that moves cursors runs inside
// a call. The lock analysis cannot follow the lock through the library's loading, so the cursor
// reaches what the lock guards through the three accessors that say so (Db, Changes, Version).
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/catalog.h"
#include "platform/engine/connection.h"
#include "platform/engine/field_value.h"
#include "platform/engine/xbase/expression.h"
#include "platform/rtl/thread_annotations.h"

namespace qb::engine {

/// A blob from this size on is not read with its row: the row's statement tells that it is there
/// and the cursor reads it from the table straight into the record, so that it is copied once
/// instead of into SQLite's memory first and from there into the record.
inline constexpr int kLargeBlobBytes = 1 << 20;

struct CursorRow {
  int64_t rowid = 0;
  std::string key;  // key in the current order; empty in natural order
  bool key_is_text = false;  // the key compares as text (byte by byte)
  bool key_known = true;     // false after a write that did not read the row back
  std::vector<FieldValue> values;

  /// Member by member: rows change hands at every move, and a swap through a temporary would
  /// move each buffer three times.
  friend void swap(CursorRow& a, CursorRow& b) noexcept {
    std::swap(a.rowid, b.rowid);
    a.key.swap(b.key);
    std::swap(a.key_is_text, b.key_is_text);
    std::swap(a.key_known, b.key_known);
    a.values.swap(b.values);
  }
};

class Cursor {
 public:
  Cursor(std::shared_ptr<Connection> conn, TableInfo table);

  const TableInfo& table() const { return table_; }
  Connection& connection() const { return *conn_; }

  /// Natural order (record numbers).
  void SetNaturalOrder();
  /// Orders by a tag of the table; raises the expression errors when its key cannot be used.
  void SetIndexOrder(const IndexTag& tag);
  const std::optional<IndexTag>& ActiveTag() const { return tag_; }
  /// Orders the active index against its own direction (true) or along it (false); natural
  /// order has no direction to change.
  void SetReversed(bool reversed);
  bool Descending() const { return descending_; }

  /// A WHERE condition in SQL, "" for none, and the field starts it implies.
  void SetFilter(std::string where_sql, std::vector<xbase::FieldStart> starts = {});
  /// Key texts of the scope ends; nullopt leaves that end open.
  void SetScope(std::optional<std::string> lo, std::optional<std::string> hi);
  void ClearScope() { SetScope(std::nullopt, std::nullopt); }

  bool First(CursorRow& out);
  bool Last(CursorRow& out);
  bool Next(const CursorRow& from, CursorRow& out);
  bool Prior(const CursorRow& from, CursorRow& out);
  /// Which records Fetch reads: any, or only one within the filter, scope and FOR condition.
  enum class Records { kAll, kQualified };
  /// The record with that number among `records`; false when there is none.
  bool Fetch(int64_t rowid, CursorRow& out, Records records);
  /// Whether the record lies within the filter, scope and FOR condition.
  bool Qualifies(int64_t rowid);
  /// True only when the row, read in the current order, surely lies outside the scope.
  bool OutsideScope(const CursorRow& row) const;
  /// Writes a record: inserts `values[c]` for each c in `columns` (the rest take their
  /// defaults), or updates those columns of record `rowid`. `out` becomes the written record
  /// as the table now holds it, read back by the writing statement itself; false when the
  /// record to update is gone. An insert the table stores exactly as bound (no default, no
  /// trigger, no conversion by a column's affinity other than a number's class) is not read back:
  /// `as_bound` is set, `out` gets only the record number, and `values` is what the table holds.
  /// Bound numbers are brought to the class the table stores them in (a whole real under a
  /// numeric affinity becomes the integer), whichever way the write goes.
  bool Write(bool insert, int64_t rowid, const std::vector<int>& columns, std::vector<FieldValue>& values,
             CursorRow& out, bool& as_bound);
  void Delete(int64_t rowid);
  /// Seeks the key text. Hard: `out` is the first record whose key starts with the text, false
  /// when none. Soft: `out` is that record or else the first one after the text; `found` tells
  /// whether the key matched. Answers whether `out` holds a record.
  bool Seek(const std::string& key_text, bool soft, CursorRow& out, bool& found);
  /// The first record after `from` (before it, backward) in the current order that satisfies
  /// `condition_sql` as well as the filter and scope.
  bool Search(const CursorRow& from, bool forward, const std::string& condition_sql, CursorRow& out);
  /// Records within the scope (respect_scope) and passing the filter (respect_filter).
  int64_t Count(bool respect_filter, bool respect_scope);

  /// Drops the rows read ahead and those kept of the last first or last read.
  void Invalidate() {
    DropAhead();
    ends_memo_.reset();
  }

 private:
  enum class Dir { kForward, kBackward };
  // Statements reused for as long as the order, filter and scope shape stay.
  enum Shape { kFirstFwd, kFirstBack, kStepSameFwd, kStepSameBack, kStepFwd, kStepBack, kSeekShape, kFetchShape, kQualifiedShape, kKeyShape, kShapes };
  struct WriteStatement {
    bool insert;
    bool returning;
    std::vector<int> columns;
    std::unique_ptr<Statement> st;
  };
  // How SQLite stores a column: its affinity ('I'nteger, 'T'ext, 'B'lob, 'R'eal, 'N'umeric)
  // and whether an omitted value takes a default.
  struct Storing {
    char affinity;
    bool has_default;
  };
  void ReadStoring();
  /// Whether the insert of `values[c]` for each c in `columns` is stored as bound; binds them to
  /// `bind` (an insert of those columns) on the way.
  bool StoredAsBound(const std::vector<int>& columns, std::vector<FieldValue>& values, Statement* bind = nullptr);
  void DropAhead() {
    ahead_next_ = ahead_count_ = 0;
    ahead_end_ = false;
  }
  void Reshaped();
  /// The cached statement of `shape` for the current scope ends, reset.
  /// REQUIRES: as for Prepared.
  Statement& Shaped(Shape shape, const std::function<std::string()>& sql);
  std::string SelectFrom() const;
  /// The columns the reads select after the record number and `key`, and returning_list_.
  void SetSelectList(const std::string& key);
  /// Reads the blob of that column of the record from the table into `out`.
  void ReadLargeBlob(int64_t rowid, int column, FieldValue& out) const;
  /// Reads up to `limit` rows of the prepared, bound query as the new rows read ahead, after
  /// the first `at` rows read ahead (which stay); answers how many it read.
  int ReadRows(Statement& st, int limit, size_t at = 0);
  // Which ends of the filter's key range a statement states: a step or seek searches from its
  // own position and needs only the end it walks towards.
  enum class RangeEnds { kNone, kBoth, kLower, kUpper };
  // `any_range`: also the range of a tag that is not the order's (for counts and the set).
  std::string Conditions(bool filter, bool scope, RangeEnds range = RangeEnds::kBoth, bool any_range = false) const;
  void FilterRange();
  /// The tag of the table whose key the filter bounds most: its key SQL and the key start.
  /// With `whole`, only a tag whose whole key the filter pins.
  std::optional<std::pair<std::string, String>> BoundedTag(bool whole) const;
  /// The filter set, read anew when the table changed since; false when the walk does without.
  bool CurrentSet();
  /// Reads the set's records from `at` on (up: towards higher keys) as the rows read ahead.
  bool DeliverFromSet(size_t at, bool up, Dir dir, CursorRow& out);
  bool EndsFromSet(Dir dir, CursorRow& out);
  bool StepInSet(const CursorRow& from, const std::string& from_key, Dir dir, CursorRow& out);
  void BindConditions(Statement& st, bool scope) const;
  // Numeric keys are REAL in SQL; the cursor keeps them as their NumericKey texts, which sort as
  // the numbers do, and binds them as numbers again.
  void ReadKey(Statement& st, int col, std::string& out) const;
  void BindKey(Statement& st, const char* name, const std::string& key) const;
  using Binder = std::function<void(Statement&)>;
  /// The first row read goes to `out` (which hands its buffers over), the rest stay read ahead.
  bool Deliver(Dir dir, bool at_end, CursorRow& out);
  bool Ends(Dir dir, CursorRow& out);
  /// The data version of the table's database file as the connection's last read saw it.
  uint32_t FileVersion() const;
  /// Whether the file is still at `version`; starts a read of the file to learn of commits.
  bool FileStillAt(uint32_t version);
  /// The step from a position: in index order either the rest of its key or the keys after it.
  std::string StepSql(Dir dir, bool same_key, const std::string& also) const;
  bool Step(const CursorRow& from, Dir dir, CursorRow& out, const std::string& extra = "");
  /// The cached statement of `sql`, reset. The reference is valid until the next call of
  /// Prepared or Shaped, which may empty the cache.
  /// REQUIRES: the caller holds no statement from an earlier call when it calls again (debug
  /// builds keep emptied statements released, so a stale one fails an assertion).
  Statement& Prepared(const std::string& sql);
  /// The row of a statement that selects select_list_ (with `large_apart`: the large blobs left
  /// out of it are read from the table) or returning_list_.
  void ReadRow(Statement& st, CursorRow& row, bool large_apart = true) const;
  std::string OrderBy(Dir dir) const;
  std::string NormalKey(const std::string& text) const;
  // What the connection's lock guards, used under the lock held by whoever moves the cursor.
  sqlite3* Db() const NO_THREAD_SAFETY_ANALYSIS { return conn_->db(); }
  int64_t Changes() const NO_THREAD_SAFETY_ANALYSIS { return conn_->ChangeCount(); }
  Connection::TableVersion Version() const NO_THREAD_SAFETY_ANALYSIS {
    return conn_->TableVersionOf(table_.temporary, table_.name);
  }

  std::shared_ptr<Connection> conn_;
  TableInfo table_;
  std::string select_list_;
  std::string returning_list_;  // every column as it is, for RETURNING
  std::vector<int> large_;       // the blob and memo columns, whose large blobs are read apart
  std::optional<IndexTag> tag_;
  std::string key_sql_;   // "rowid" in natural order
  std::string cond_sql_;  // the tag's FOR condition
  int key_width_ = 0;
  bool case_insensitive_ = false;
  bool numeric_key_ = false;
  bool descending_ = false;
  std::string filter_sql_;
  std::vector<xbase::FieldStart> filter_starts_;
  std::vector<xbase::LeadingField> key_leads_;  // the fields the active tag's key begins with
  // The filter's key range, lo <= key < hi, on the key `range_key_sql_`; or, when
  // `range_exact_`, key = lo.
  std::optional<std::string> range_lo_, range_hi_;
  std::string range_key_sql_;
  bool range_exact_ = false;
  bool range_of_other_ = false;  // the range is another tag's than the order's: walks use the set

  // The records the filter and scope admit, read from the bounding tag's range: (key in the
  // current order, record number), ascending; the key is empty in natural order.
  struct FilterSet {
    std::vector<std::pair<std::string, int64_t>> entries;
    bool too_large = false;  // the range held more than kMaxFilterSet records: none are kept
    int64_t cost = 0;        // rows the read took
    Connection::TableVersion table_version;
    uint32_t file_version = 0;
  };
  std::optional<FilterSet> set_;
  int64_t set_moves_ = 0;  // moves since the set was read
  void ForgetSet() {
    set_.reset();
    set_moves_ = 0;
  }
  std::optional<std::string> lo_, hi_;

  // Rows read ahead in one direction after `ahead_anchor_`, valid while the connection's change
  // count stays `ahead_changes_`.
  // ahead_[ahead_next_, ahead_count_) are still to come; the slots keep their buffers, so that
  // walking reads rows into memory it already has.
  std::vector<CursorRow> ahead_;
  size_t ahead_next_ = 0, ahead_count_ = 0;
  bool ahead_end_ = false;  // no row follows the batch in its direction
  Dir ahead_dir_ = Dir::kForward;
  int64_t ahead_anchor_ = 0;
  int64_t ahead_changes_ = -1;
  int batch_ = 1;

  // The rows the last unscoped first or last read under a filter delivered, and what they were
  // read under.
  struct EndsMemo {
    Dir dir;
    std::vector<CursorRow> rows;
    bool at_end;
    int64_t changes;
    uint32_t version;
  };
  std::optional<EndsMemo> ends_memo_;

  std::map<std::string, std::unique_ptr<Statement>> statements_;
#ifndef NDEBUG
  std::vector<std::unique_ptr<Statement>> released_;  // emptied from the cache, kept to catch stale use
#endif
  // By shape and by which scope ends exist, so that scopes switched on and off reuse them.
  std::array<std::array<Statement*, 4>, kShapes> shaped_{};
  std::vector<WriteStatement> writes_;
  size_t last_write_ = 0;  // index in writes_ of the statement used last
  std::vector<Storing> storing_;  // read at the first insert
  size_t defaults_ = 0;           // columns of storing_ with a default
  bool has_triggers_ = false;
};

}  // namespace qb::engine
