// TDataSet: the data-set framework's cursor with a record in view, its fields, its state and
// the edit cycle. Subclasses supply the movement and the writes (TAdsTable, TAdsQuery).
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/data/component.h"
#include "platform/data/field.h"

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

class TDataSet : public TComponent {
 public:
  using TDataSetNotifyEvent = std::function<void(TDataSet*)>;

  explicit TDataSet(TComponent* owner = nullptr) : TComponent(owner) {}
  ~TDataSet() override;

  void Open();
  void Close();
  bool Active() const { return state_ != dsInactive; }
  TDataSetState State() const { return state_; }

  void First();
  void Last();
  void Next();
  void Prior();
  /// Moves by `distance` records; answers how many were moved (negative backwards).
  int MoveBy(int distance);
  bool Bof() const {
    Settle();
    return bof_;
  }
  bool Eof() const {
    Settle();
    return eof_;
  }

  void Append();
  void Insert();
  void Edit();
  void Post();
  void Cancel();
  void Delete();
  void Refresh();

  int FieldCount() const { return int(fields_.size()); }
  /// Field at position i (from 0); raises EListError for a bad position.
  TField& Fields(int i) const;
  /// The field of that name (letter case ignored) or null; none on a closed data set.
  TField* FindField(std::u16string_view name) const;
  /// Raises EDatabaseError "Das Feld '%s' wurde nicht gefunden" (see RaiseFieldNotFound).
  // Inline at every call, where the name is mostly a literal of known length.
  [[gnu::always_inline]] TField& FieldByName(std::u16string_view name) const {
    // Fields are mostly read and written in the table's order: the one after the field found
    // last, spelled as declared, is tried first.
    const size_t i = find_from_;
    if (i < field_names_.size() && SameSpelling(field_names_[i], name)) {
      find_from_ = i + 1 < field_names_.size() ? i + 1 : 0;
      return *fields_[i];
    }
    return FieldByNameSearched(name);
  }
  /// Raises EDatabaseError "Das Feld '%s' wurde nicht gefunden", prefixed with the data set's
  /// name, or with its table's name when it has none of its own.
  [[noreturn]] void RaiseFieldNotFound(std::u16string_view name) const;

  TDataSetNotifyEvent BeforeScroll;
  TDataSetNotifyEvent AfterScroll;

  /// Value of column i in the record in view (or the pending record while editing).
  const FieldValue& CurrentValue(int i) const;
  void SetCurrentValue(int i, FieldValue value);
  /// Column i of the pending record, marked as written, for a setter to fill in place.
  FieldValue& EditValue(int i) {
    if (state_ != dsEdit && state_ != dsInsert) RaiseNotEditing();
    modified_[size_t(i)] = true;
    return pending_[size_t(i)];
  }

 protected:
  /// Builds the field list and positions nowhere; raises when the data set cannot open.
  virtual void InternalOpen() = 0;
  virtual void InternalClose() = 0;
  /// Each loads the record it reaches into the buffer and answers whether there was one.
  virtual bool InternalFirst() = 0;
  virtual bool InternalLast() = 0;
  virtual bool InternalNext() = 0;
  virtual bool InternalPrior() = 0;
  /// Re-reads the record in view; false when it no longer qualifies.
  virtual bool InternalRefresh() = 0;
  /// Writes the pending record; a new record becomes the record in view.
  virtual void InternalPost(bool inserting) = 0;
  /// Deletes the record in view and loads its successor (or predecessor); false when none is left.
  virtual bool InternalDelete() = 0;
  /// Prefix for messages of this data set ("name: "), empty when unnamed.
  virtual String MessagePrefix() const;
  /// What names this data set in the field-not-found message: its name; a table without one
  /// answers its table's name.
  virtual String FieldMessageName() const { return Name; }
  /// Makes the move Defer stood for.
  virtual void SettleMove() {}

  /// Defers a move (to the first record of a new scope, say) until the position or the record
  /// in view is read: a move that comes first (First, Last, a seek) replaces it, so that
  /// switching a scope on and calling First reads the table once.
  void Defer() { unsettled_ = true; }
  /// Makes a deferred move now. Reading the position or the record in view does this first;
  /// they stay const to their callers, as the move only brings about what they already stand for.
  void Settle() const {
    if (unsettled_) const_cast<TDataSet*>(this)->SettleNow();
  }

  /// Raises "Operation bei geschlossener Datenmenge nicht ausführbar" when closed.
  void CheckActive() const;
  /// Ends a pending edit or insert: posts it when a field was written, cancels it otherwise.
  void CheckBrowseMode();
  void SetNoRecord();
  void SetRecord(std::vector<FieldValue> values);
  /// The same, handing the former record's buffers back in `values` for the next read.
  void SwapRecord(std::vector<FieldValue>& values);
  void ClearFields();
  void AddField(String name, qb::engine::ColumnType type);
  void SetBofEof(bool bof, bool eof) {
    unsettled_ = false;
    bof_ = bof;
    eof_ = eof;
  }
  bool HasRecord() const {
    Settle();
    return has_record_;
  }
  void DoBeforeScroll();
  void DoAfterScroll();

  std::vector<FieldValue> record_;   // record in view
  std::vector<FieldValue> pending_;  // edit buffer while dsEdit or dsInsert (its buffers kept after)
  std::vector<bool> modified_;

 private:
  static bool SameSpelling(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
  }
  TField& FieldByNameSearched(std::u16string_view name) const;
  [[noreturn]] void RaiseNotEditing() const;

  std::vector<std::unique_ptr<TField>> fields_;
  std::vector<std::u16string_view> field_names_;  // the fields' names, side by side for the look-up
  mutable size_t find_from_ = 0;  // fields are mostly looked up in the table's order, from the first again after the last
  void SettleNow();

  TDataSetState state_ = dsInactive;
  bool unsettled_ = false;  // a deferred move is still to be made
  bool bof_ = true;
  bool eof_ = true;
  bool has_record_ = false;
  std::vector<FieldValue> saved_record_;  // record in view before Insert, for Cancel
  bool saved_has_record_ = false;
};
