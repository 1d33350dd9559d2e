// The leak checker of the sanitizer builds reads these: fontconfig keeps its
// caches to the end of the process on purpose, and Qt's font code asks it
// for them; the desktop's message bus library, which Qt's X11 platform
// meets, keeps a buffer to the end of the process. Nothing of ours is left
// out.

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <cstring>

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\nleak:libdbus-1.so\n";
}

namespace {

// On an X server the GL vendor library (libGLX_mesa on the test machines)
// keeps its caches to the end of the process too, but the GL dispatch
// library unloads it as the process ends, before the leak checker looks:
// its blocks were then reported with no module left to name in a
// suppression. Every vendor library loaded is kept loaded at the end.
int KeepGlVendorLoaded(dl_phdr_info* info, size_t, void*)
{
    if (std::strstr(info->dlpi_name, "/libGLX_") != nullptr) {
        // The handle is never closed: that is what keeps the library.
        ::dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    }
    return 0;
}

// Registered before any library's end runs: handlers registered at exit run
// before the dynamic linker unloads anything.
const bool kGlVendorsKept = [] {
    std::atexit([] { ::dl_iterate_phdr(KeepGlVendorLoaded, nullptr); });
    return true;
}();

}  // namespace
