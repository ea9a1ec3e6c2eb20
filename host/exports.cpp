// The shared object's load and unload notifications, in place of the library's main block
// and DllMain.
#include "host/quillbex.h"

namespace {

__attribute__((constructor)) void OnLoad() { quillbex::LibraryAttach(); }
__attribute__((destructor)) void OnUnload() { DllMain(0); }

}  // namespace
