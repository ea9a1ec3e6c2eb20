// GUIDs: random (version 4) creation and the 38-character text form.
#pragma once

#include <array>
#include <cstdint>

#include "platform/rtl/string.h"

struct TGUID {
  std::array<uint8_t, 16> bytes{};
};

/// Fills `guid` with a new random version-4 GUID; 0 on success, non-zero when no randomness
/// could be had (the class library's HRESULT convention).
int CreateGUID(TGUID& guid);
/// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hexadecimal digits.
String GUIDToString(const TGUID& guid);
