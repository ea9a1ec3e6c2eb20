// OwningList: the owning object list the open-items lists build on. Items are appended at the
// end and freed with the list; replacing an item frees the old one. Lookups by key answer the
// first item, in list order, whose key equals the text exactly; an index kept beside the items
// makes them cost one hash probe instead of a walk, and is rebuilt when an item's key changes.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/string.h"
#include "platform/rtl/sysutils.h"

namespace open_items {

// What an item of an owning list with a key carries: the key text and the list to tell when
// the key changes.
class KeyedItem {
 public:
  virtual ~KeyedItem() = default;

 protected:
  const String& Key() const { return key_; }
  void SetKey(const String& value);

 private:
  template <typename T>
  friend class OwningList;
  String key_;
  bool* owner_stale_ = nullptr;  // the owning list's flag, set while the item belongs to one
};

inline void KeyedItem::SetKey(const String& value) {
  key_ = value;
  if (owner_stale_ != nullptr) *owner_stale_ = true;
}

template <typename T>
class OwningList {
 public:
  OwningList() = default;
  OwningList(const OwningList&) = delete;
  OwningList& operator=(const OwningList&) = delete;
  ~OwningList() {
    for (auto& item : items_) item->owner_stale_ = nullptr;
  }

  int32_t Count() const { return int32_t(items_.size()); }

  /// Appends at the end; answers the new item's index.
  int32_t Add(std::unique_ptr<T> item) {
    item->owner_stale_ = stale_.get();
    if (!*stale_) first_.try_emplace(std::u16string_view(item->Key()), items_.size());
    items_.push_back(std::move(item));
    return int32_t(items_.size() - 1);
  }

  /// Raises EListError for an index outside 0 .. Count - 1.
  T* GetItem(int32_t ndx) const {
    Check(ndx);
    return items_[size_t(ndx)].get();
  }
  /// Frees the item that stood at `ndx`.
  void SetItem(int32_t ndx, std::unique_ptr<T> value) {
    Check(ndx);
    items_[size_t(ndx)]->owner_stale_ = nullptr;
    value->owner_stale_ = stale_.get();
    items_[size_t(ndx)] = std::move(value);
    *stale_ = true;
  }

  /// The first item whose key equals `key` exactly; null when none does.
  T* Find(const String& key) const {
    if (*stale_) Reindex();
    auto it = first_.find(std::u16string_view(key));
    return it == first_.end() ? nullptr : items_[it->second].get();
  }

 private:
  void Check(int32_t ndx) const {
    if (ndx < 0 || size_t(ndx) >= items_.size())
      throw EListError(Format(kSListIndexError, {int64_t(ndx)}));
  }
  void Reindex() const {
    first_.clear();
    for (size_t i = 0; i < items_.size(); ++i) first_.try_emplace(std::u16string_view(items_[i]->Key()), i);
    *stale_ = false;
  }

  std::vector<std::unique_ptr<T>> items_;
  // Behind a pointer so that items keep a valid flag address whatever happens to the list object.
  std::unique_ptr<bool> stale_ = std::make_unique<bool>(false);
  // Keys are views of the items' own key texts: every change of a key marks the index stale.
  mutable std::unordered_map<std::u16string_view, size_t> first_;
};

}  // namespace open_items
