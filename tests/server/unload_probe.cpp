// Loads a procedure library, asks its interface version and exits with the library still
// loaded, as a host process may: the library's unload step then runs at process exit.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: unload_probe LIBRARY\n");
    return 2;
  }
  void* library = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "%s\n", ::dlerror());
    return 3;
  }
  auto version = reinterpret_cast<uint32_t (*)()>(::dlsym(library, "GetInterfaceVersion"));
  if (!version) return 4;
  return version() == 3 ? 0 : 5;
}
