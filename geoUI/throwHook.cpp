// Every throw of the program passes here first, so the log holds the stack where an error
// arose, not only where a command caught it. Kept apart from <cxxabi.h>, whose declaration
// of the throw routine differs from the compiler's own.

#include <typeinfo>

#include "errorLog.h"

#if defined(__GLIBC__) || defined(__linux__)
#include <dlfcn.h>

extern "C" void __cxa_throw(void* object, void* type, void (*destructor)(void*)) {
    using Throw = void (*)(void*, void*, void (*)(void*));
    static const Throw realThrow = reinterpret_cast<Throw>(::dlsym(RTLD_NEXT, "__cxa_throw"));
    geoui::detail::logRaisedException(object, static_cast<const std::type_info*>(type));
    realThrow(object, type, destructor);
    __builtin_unreachable();
}
#endif

namespace geoui::detail {
void installThrowHook() {}
}  // namespace geoui::detail
