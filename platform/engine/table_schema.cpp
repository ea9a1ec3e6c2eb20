/*
 * Builds the xBase expression view of a table's columns and uses it to translate an index tag's
 * key expression and FOR condition to SQL. SchemaOf maps each column's storage class to an
 * expression type and keeps the column's quoted name as its SQL reference. TranslateIndexKey
 * parses both texts against that schema and takes the key SQL, the condition SQL and the key width
 * from the resulting expressions.
 */
#include "platform/engine/table_schema.h"

namespace qb::engine {

xbase::VectorSchema SchemaOf(const TableInfo& table) {
  std::vector<xbase::ColumnInfo> cols;
  for (const auto& c : table.columns) {
    xbase::ColumnInfo x;
    x.name = Utf8ToString(c.name);
    x.sql_ref = QuoteIdent(c.name);
    x.text_affinity = c.text_affinity;
    switch (StorageOf(c.type.type)) {
      case Storage::Text:
        x.type = xbase::XType::Character;
        x.width = c.type.width;
        // Only CIString columns compare without case; other text columns are case-sensitive.
        x.case_insensitive = c.type.type == AdsType::CIString;
        break;
      case Storage::Memo: x.type = xbase::XType::Memo; break;
      case Storage::Integer:
      case Storage::Real:
        x.type = xbase::XType::Numeric;
        // Only Numeric columns carry a declared width. Other numeric types get 0, which
        // NumericFormat reads as no width, so STR of such a column gives 10 digits.
        x.width = c.type.type == AdsType::Numeric ? c.type.width : 0;
        x.decimals = c.type.decimals;
        break;
      case Storage::Date: x.type = xbase::XType::Date; break;
      case Storage::Timestamp:
        x.type = xbase::XType::Date;
        // A timestamp takes part as a date: its SQL reference is the first 10 characters of the
        // stored ISO text, the date part.
        x.sql_ref = "substr(" + QuoteIdent(c.name) + ",1,10)";
        break;
      case Storage::Logical: x.type = xbase::XType::Logical; break;
      case Storage::Time:
      case Storage::Blob: x.type = xbase::XType::Other; break;
    }
    cols.push_back(std::move(x));
  }
  return xbase::VectorSchema(std::move(cols));
}

IndexKeySql TranslateIndexKey(const TableInfo& table, const IndexTag& tag) {
  auto schema = SchemaOf(table);
  xbase::Expression key(Utf8ToString(tag.expression), schema);
  IndexKeySql out;
  out.key_sql = xbase::ToSqlKey(key);
  out.key_width = key.KeyWidth();
  // With no FOR condition, where_sql stays empty. A key or condition that does not parse raises
  // from the Expression constructor before anything is returned.
  if (!tag.condition.empty()) out.where_sql = xbase::ToSqlCondition(xbase::Expression(Utf8ToString(tag.condition), schema));
  return out;
}

}  // namespace qb::engine
