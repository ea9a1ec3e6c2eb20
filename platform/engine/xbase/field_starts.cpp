// Facts about a filter that an index on the filtered field can use: a key range that holds
// every record the filter admits, so that a cursor seeks instead of reading the whole order.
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

std::optional<LeadingField> KeyLeadingField(const Expression& key) {
  const Node* n = &key.Root();
  // A case-insensitive key is upper-cased as a whole: it does not begin with the field as stored.
  if (n->type != XType::Character || n->ci) return std::nullopt;
  while (n->kind == Kind::kConcat) n = n->args[0].get();
  if (n->kind != Kind::kField || n->type != XType::Character || n->width <= 0) return std::nullopt;
  return LeadingField{n->col.name, n->width};
}

}  // namespace qb::xbase
