#include "procedures/long_texts/procs_WP4AEP.h"

bool IsRTF(const String& sText) { return sText.starts_with(u"{\\rtf"); }
