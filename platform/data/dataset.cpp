/*
 * Implements the base data set's browse and edit cycle over the subclass's Internal* calls.
 * record_ holds the record in view; while editing or inserting, pending_ holds the record being
 * written and modified_ marks the fields written to it. Moves first post or cancel a pending edit
 * through CheckBrowseMode, and reads call Settle so that any deferred move is made first.
 */
#include "platform/data/dataset.h"

#include <algorithm>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"

namespace {
// CurrentValue returns this by reference when there is no value to show, so it must outlive every
// caller.
const FieldValue kNull;

char16_t AsciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

// Field names compare without letter case; names in plain ASCII (nearly all) without building
// upper-case copies.
bool SameFieldName(std::u16string_view a, std::u16string_view b) {
  // Equal lengths are compared with ASCII upper-casing, and any non-ASCII character falls through
  // to AnsiUpperCase. With unequal lengths, only names made wholly of ASCII are rejected at once.
  // For example, "Name" and "NAME" match inside the loop.
  bool ascii = true;
  if (a.size() == b.size()) {
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i] >= 0x80 || b[i] >= 0x80) {
        ascii = false;
        break;
      }
      if (a[i] != b[i] && AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
    }
    if (ascii) return true;
  } else {
    for (char16_t c : a) ascii = ascii && c < 0x80;
    for (char16_t c : b) ascii = ascii && c < 0x80;
    if (ascii) return false;
  }
  return AnsiUpperCase(a) == AnsiUpperCase(b);
}
}  // namespace

TDataSet::~TDataSet() = default;

String TDataSet::MessagePrefix() const { return Name.empty() ? String() : Name + u": "; }

void TDataSet::CheckActive() const {
  if (!Active()) throw EDatabaseError(MessagePrefix() + kSDataSetClosed);
}

void TDataSet::Open() {
  if (Active()) return;
  // A failing first move closes the table again and leaves the data set inactive.
  InternalOpen();
  state_ = dsBrowse;
  try {
    if (InternalFirst()) {
      has_record_ = true;
      SetBofEof(true, false);
    } else {
      SetNoRecord();
    }
  } catch (...) {
    InternalClose();
    state_ = dsInactive;
    throw;
  }
  DoAfterScroll();
}

void TDataSet::Close() {
  if (!Active()) return;
  unsettled_ = false;
  InternalClose();
  state_ = dsInactive;
  has_record_ = false;
  record_.clear();
  pending_.clear();
  field_names_.clear();
  fields_.clear();
  SetBofEof(true, true);
}

void TDataSet::SettleNow() {
  unsettled_ = false;  // a move that fails leaves the data set as it was
  SettleMove();
}

void TDataSet::SetNoRecord() {
  unsettled_ = false;
  has_record_ = false;
  // Values are nulled in place, so the field count and indexes stay valid; Bof and Eof both set
  // marks an empty result.
  std::fill(record_.begin(), record_.end(), FieldValue());
  SetBofEof(true, true);
}

void TDataSet::SetRecord(std::vector<FieldValue> values) {
  unsettled_ = false;
  record_ = std::move(values);
  has_record_ = true;
}

void TDataSet::SwapRecord(std::vector<FieldValue>& values) {
  unsettled_ = false;
  record_.swap(values);
  has_record_ = true;
}

void TDataSet::ClearFields() {
  field_names_.clear();
  fields_.clear();
  record_.clear();
}

void TDataSet::AddField(String name, qb::engine::ColumnType type) {
  // A field's index is its position in fields_, which also indexes record_, pending_, modified_
  // and field_names_.
  fields_.push_back(std::make_unique<TField>(this, int(fields_.size()), std::move(name), type));
  field_names_.push_back(fields_.back()->FieldName());
  record_.emplace_back();
}

void TDataSet::DoBeforeScroll() {
  if (BeforeScroll) BeforeScroll(this);
}
void TDataSet::DoAfterScroll() {
  if (AfterScroll) AfterScroll(this);
}

void TDataSet::First() {
  CheckBrowseMode();
  unsettled_ = false;  // replaced by this move
  DoBeforeScroll();
  if (InternalFirst()) {
    has_record_ = true;
    SetBofEof(true, false);
  } else {
    SetNoRecord();
  }
  DoAfterScroll();
}

void TDataSet::Last() {
  CheckBrowseMode();
  unsettled_ = false;
  DoBeforeScroll();
  if (InternalLast()) {
    has_record_ = true;
    SetBofEof(false, true);
  } else {
    SetNoRecord();
  }
  DoAfterScroll();
}

int TDataSet::MoveBy(int distance) {
  CheckBrowseMode();
  Settle();
  // A move toward an edge already reached does nothing and returns 0.
  if (distance == 0 || (distance > 0 && eof_) || (distance < 0 && bof_)) return 0;
  DoBeforeScroll();
  int moved = 0;
  // Example: after AdsGotoRecord past the end, MoveBy(-3) lands on the last record (moved -1) and
  // then steps back twice, returning -3, or fewer if Bof is reached first.
  if (!has_record_ && distance < 0 && eof_ && !bof_) {
    // Past the end after a move by record number: back onto the last record.
    if (InternalLast()) {
      has_record_ = true;
      eof_ = false;
      moved = -1;
    } else {
      SetNoRecord();
    }
    while (has_record_ && moved > distance) {
      if (!InternalPrior()) {
        bof_ = true;
        break;
      }
      --moved;
    }
  } else if (!has_record_) {
    // With no record in view outside the past-the-end case, the result is empty: both edges are
    // marked and 0 is returned.
    SetBofEof(true, true);
  } else if (distance > 0) {
    // The count returned is the number of records actually passed. For example, MoveBy(5) with two
    // records after the current one sets Eof and returns 2.
    bof_ = false;
    while (moved < distance) {
      if (!InternalNext()) {
        eof_ = true;
        break;
      }
      ++moved;
    }
  } else {
    eof_ = false;
    while (moved > distance) {
      if (!InternalPrior()) {
        bof_ = true;
        break;
      }
      --moved;
    }
  }
  DoAfterScroll();
  return moved;
}

void TDataSet::Next() { MoveBy(1); }
void TDataSet::Prior() { MoveBy(-1); }

void TDataSet::CheckBrowseMode() {
  CheckActive();
  if (state_ != dsEdit && state_ != dsInsert) return;
  // A record nobody wrote to is dropped, not stored: an empty new record must not appear.
  if (std::find(modified_.begin(), modified_.end(), true) != modified_.end())
    Post();
  else
    Cancel();
}

void TDataSet::Append() { Insert(); }

void TDataSet::Insert() {
  CheckBrowseMode();
  Settle();  // Cancel shows the record in view again
  saved_record_.swap(record_);  // while inserting only the pending record is read
  saved_has_record_ = has_record_;
  // Emptied in place: the values keep their buffers for the setters.
  pending_.resize(fields_.size());
  for (FieldValue& v : pending_) {
    v.kind = FieldValue::Kind::Null;
    v.i = 0;
    v.d = 0;
    v.bytes.clear();
  }
  // These flags decide whether leaving insert state posts or cancels.
  modified_.assign(fields_.size(), false);
  state_ = dsInsert;
}

void TDataSet::Edit() {
  CheckActive();
  if (state_ == dsEdit || state_ == dsInsert) return;
  Settle();
  if (!has_record_) return Insert();
  // Reads while editing show the record's own values until a field is written.
  pending_ = record_;
  modified_.assign(fields_.size(), false);
  state_ = dsEdit;
}

void TDataSet::Post() {
  CheckActive();
  if (state_ != dsEdit && state_ != dsInsert) return;
  bool inserting = state_ == dsInsert;
  InternalPost(inserting);  // on failure the pending record stays for another try or Cancel
  state_ = dsBrowse;  // pending_ keeps its buffers for the next edit; only read while editing
  has_record_ = true;
  if (inserting) SetBofEof(false, false);
}

void TDataSet::Cancel() {
  if (state_ != dsEdit && state_ != dsInsert) return;
  if (state_ == dsInsert) {
    // Only an insert swapped the record in view out, so an edit needs no restore.
    record_.swap(saved_record_);
    has_record_ = saved_has_record_;
  }
  pending_.clear();
  state_ = dsBrowse;
}

void TDataSet::Delete() {
  CheckActive();
  // During an insert the new record is simply dropped; during an edit the pending changes are
  // dropped before the record in view is deleted.
  if (state_ == dsInsert) return Cancel();
  if (state_ == dsEdit) Cancel();
  Settle();
  if (!has_record_) throw EDatabaseError(MessagePrefix() + u"Datenmenge ist leer");
  DoBeforeScroll();
  // When InternalDelete reports no record to show afterwards, the data set becomes empty.
  if (!InternalDelete()) SetNoRecord();
  DoAfterScroll();
}

void TDataSet::Refresh() {
  CheckBrowseMode();
  Settle();
  // A record that can be read again stays in view; otherwise the data set goes back to its first
  // record or becomes empty.
  if (has_record_ && InternalRefresh()) return;
  if (InternalFirst()) {
    has_record_ = true;
    SetBofEof(true, false);
  } else {
    SetNoRecord();
  }
}

TField& TDataSet::Fields(int i) const {
  if (i < 0 || i >= int(fields_.size())) throw EListError(Format(kSListIndexError, {int64_t(i)}));
  return *fields_[size_t(i)];
}

TField* TDataSet::FindField(std::u16string_view name) const {
  // Callers mostly spell the name as declared and read fields in the table's order: the exact
  // match is looked for first, starting after the field found last.
  const size_t n = field_names_.size();
  // The search wraps around: with fields A, B and C and B found last, it tries C, then A, then B.
  // A find_from_ that is out of range restarts the search at 0.
  for (size_t k = 0, i = find_from_ < n ? find_from_ : 0; k < n; ++k, i = i + 1 < n ? i + 1 : 0) {
    if (SameSpelling(field_names_[i], name)) {
      find_from_ = i + 1 < n ? i + 1 : 0;
      return fields_[i].get();
    }
  }
  for (const auto& f : fields_)
    if (SameFieldName(f->FieldName(), name)) return f.get();
  return nullptr;
}

TField& TDataSet::FieldByNameSearched(std::u16string_view name) const {
  TField* f = FindField(name);
  if (!f) RaiseFieldNotFound(name);
  return *f;
}

void TDataSet::RaiseFieldNotFound(std::u16string_view name) const {
  const String owner = FieldMessageName();
  // TAdsExtendedTable's FieldMessageName falls back to TableName when the data set has no Name.
  throw EDatabaseError((owner.empty() ? String() : owner + u": ") + Format(kSFieldNotFound, {String(name)}));
}

const FieldValue& TDataSet::CurrentValue(int i) const {
  Settle();
  size_t k = size_t(i);
  // Outside edit and insert, having no record in view or an index past the end yields the shared
  // null value.
  if (state_ == dsEdit || state_ == dsInsert) return k < pending_.size() ? pending_[k] : kNull;
  if (!has_record_) return kNull;
  return k < record_.size() ? record_[k] : kNull;
}

void TDataSet::SetCurrentValue(int i, FieldValue value) {
  CheckActive();
  if (state_ != dsEdit && state_ != dsInsert)
    throw EDatabaseError(MessagePrefix() + u"Datenmenge befindet sich nicht im Editier- oder Einfügemodus");
  // i must be a valid field index, since pending_ and modified_ are indexed without a check.
  pending_[size_t(i)] = std::move(value);
  modified_[size_t(i)] = true;
}

void TDataSet::RaiseNotEditing() const {
  CheckActive();
  throw EDatabaseError(MessagePrefix() + u"Datenmenge befindet sich nicht im Editier- oder Einfügemodus");
}
