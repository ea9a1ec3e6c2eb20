/*
 * Makes random version-4 GUIDs from the kernel's random source and writes them as braced, dashed
 * upper-case hexadecimal.
 */
#include "platform/rtl/guid.h"

#include <sys/random.h>

int CreateGUID(TGUID& guid) {
  size_t done = 0;
  while (done < guid.bytes.size()) {
    ssize_t n = getrandom(guid.bytes.data() + done, guid.bytes.size() - done, 0);
    // A failed or empty read gives up with -1; a short read goes on from `done`.
    if (n <= 0) return -1;
    done += size_t(n);
  }
  guid.bytes[6] = uint8_t((guid.bytes[6] & 0x0F) | 0x40);  // version 4
  guid.bytes[8] = uint8_t((guid.bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return 0;
}

String GUIDToString(const TGUID& guid) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  String out = u"{";
  for (size_t i = 0; i < 16; ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 groups.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back(u'-');
    out.push_back(kHex[guid.bytes[i] >> 4]);
    out.push_back(kHex[guid.bytes[i] & 0xF]);
  }
  out.push_back(u'}');
  return out;
}
