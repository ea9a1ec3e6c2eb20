/*
 * Tests a text for the RTF header, case-sensitive, at its very start.
 */
#include "procedures/long_texts/procs_wp4aep.h"

bool IsRTF(const String& sText) { return sText.starts_with(u"{\\rtf"); }
