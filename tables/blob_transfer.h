// Whole-value reads and writes of a blob or memo field of the record in view, for any of the
// driver's data sets: TAdsOrvTable and TAdsOrvQuery use them, and so can code that holds a
// plain TAdsTable (the input row of a procedure call). Texts travel as Windows-1252 bytes.
//
// Every stream opened here is freed before the call returns, on every path; nothing is caught.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/data/ads_table.h"
#include "platform/rtl/streams.h"
#include "tables/mem_stream_intf.h"

namespace blob_transfer {

/// Byte length of the value; 0 for a null field (the engine is not asked then).
int32_t GetBlobLength(TAdsExtendedTable& table, const String& field);
/// Copies the value into `buffer`, which must hold GetBlobLength bytes; answers the count.
int32_t GetBlob(TAdsExtendedTable& table, const String& field, void* buffer);
/// The value as 8-bit text into `text`; an empty value leaves `text` as it was. Answers the
/// byte count, not the number of characters.
int32_t GetBlob(TAdsExtendedTable& table, const String& field, String& text);
/// The value's bytes into `bytes`, as the text form holds them before widening; an empty value
/// leaves `bytes` as it was. Answers the byte count.
int32_t GetBlob(TAdsExtendedTable& table, const String& field, std::string& bytes);
/// Hands `use` the value's GetBlobLength bytes where the record in view holds them, without a
/// copy; an empty value never reaches `use`. The view is valid only during the call, and `use`
/// must not move, edit, refresh or close the table. Answers the byte count.
int32_t ReadBlob(TAdsExtendedTable& table, const String& field, const std::function<void(std::string_view)>& use);
/// Loads the value into `stream` (position 0 afterwards); answers its size.
int32_t GetBlob(TAdsDataSet& dataset, const String& field, IMemStream& stream);

// Replace the value. A record being inserted is posted first and then edited, so the value
// lands in an edit of a stored record; it reaches the table when the caller posts.
int32_t PutBlob(TAdsDataSet& dataset, const String& field, const void* buffer, int32_t size);
int32_t PutBlob(TAdsDataSet& dataset, const String& field, const String& text);
int32_t PutBlob(TAdsDataSet& dataset, const String& field, IMemStream& stream);
int32_t PutBlob(TAdsDataSet& dataset, const String& field, TMemoryStream& stream);

}  // namespace blob_transfer
