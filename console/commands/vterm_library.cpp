#include "console/commands/vterm_library.h"

#include "console/run_error.h"

#if VELOTAR_VTERM_ON_DEMAND
#include <dlfcn.h>
#endif

namespace vt {

namespace {

#if VELOTAR_VTERM_ON_DEMAND

// The library a link against it would name (its soname), loaded once and
// never unloaded: the emulators of later commands use it too.
bool load(VtermLibrary& library) {
    void* const handle = ::dlopen(VELOTAR_VTERM_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return false;
    bool complete = true;
#define VELOTAR_VTERM_LOOK_UP(name)                                                                \
    library.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name));                    \
    complete = complete && library.name != nullptr;
    VELOTAR_VTERM_FUNCTIONS(VELOTAR_VTERM_LOOK_UP)
#undef VELOTAR_VTERM_LOOK_UP
    return complete;
}

#else

bool load(VtermLibrary& library) {
#define VELOTAR_VTERM_LINKED(name) library.name = &::name;
    VELOTAR_VTERM_FUNCTIONS(VELOTAR_VTERM_LINKED)
#undef VELOTAR_VTERM_LINKED
    return true;
}

#endif

} // namespace

const VtermLibrary& libvterm() {
    static VtermLibrary library;
    static bool loaded = false;
    if (!loaded) {
        VtermLibrary found;
        if (!load(found)) throw RunError(error_code::illegal_function_call);
        library = found;
        loaded = true;
    }
    return library;
}

} // namespace vt
