// Facts about a filter that an index on the filtered field can use: a key range that holds
// every record the filter admits, so that a cursor seeks instead of reading the whole order.
#include <algorithm>

#include "platform/engine/xbase/internal.h"

namespace qb::xbase {
namespace {

void Collect(const Node& n, std::vector<FieldStart>& out) {
  if (n.kind == Kind::kAnd) {
    Collect(*n.args[0], out);
    Collect(*n.args[1], out);
    return;
  }
  if (n.kind != Kind::kCompare || n.cmp != CmpOp::kEq || n.ci) return;
  const Node& field = *n.args[0];
  const Node& lit = *n.args[1];
  // field = 'text' compares the padded field cut to the length of text: true only when the
  // padded field starts with text.
  if (field.kind != Kind::kField || field.type != XType::Character || lit.kind != Kind::kLitChar) return;
  out.push_back({field.col.name, lit.str});
}

}  // namespace

std::vector<FieldStart> ImpliedFieldStarts(const Expression& condition) {
  std::vector<FieldStart> out;
  Collect(condition.Root(), out);
  return out;
}

namespace {

// Appends the leading fields of the terms of a concatenation; false once a term is no field.
bool Leading(const Node& n, std::vector<LeadingField>& out) {
  if (n.kind == Kind::kConcat) return Leading(*n.args[0], out) && Leading(*n.args[1], out);
  if (n.kind != Kind::kField || n.type != XType::Character || n.width <= 0) return false;
  out.push_back({n.col.name, n.width});
  return true;
}

}  // namespace

std::vector<LeadingField> KeyLeadingFields(const Expression& key) {
  std::vector<LeadingField> out;
  const Node& root = key.Root();
  // A case-insensitive key is upper-cased as a whole: it does not begin with the field as stored.
  if (root.type != XType::Character || root.ci) return out;
  Leading(root, out);
  return out;
}

String ImpliedKeyStart(const std::vector<LeadingField>& leading, const std::vector<FieldStart>& starts) {
  String key;
  for (const LeadingField& f : leading) {
    // The longest start of the field says most: all of them hold.
    const String* best = nullptr;
    for (const FieldStart& s : starts)
      if (s.field == f.field && (!best || s.text.size() > best->size())) best = &s.text;
    if (!best || best->empty()) break;
    // The start ends before a surrogate, which keeps it clear of a character that the field's
    // width cuts in two (the key holds U+FFFD for its half, the start the half itself).
    const size_t len = std::min(best->size(), size_t(f.width));
    const size_t plain = std::find_if(best->begin(), best->begin() + std::ptrdiff_t(len),
                                      [](char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }) -
                         best->begin();
    key.append(*best, 0, plain);
    if (plain < size_t(f.width)) break;
  }
  return key;
}

}  // namespace qb::xbase
