// Sanitizer builds only: dlclose does nothing, so libraries loaded at run
// time stay mapped until the process ends. SDL loads the GL driver (EGL,
// Mesa's DRI driver) with dlopen and closes it when a window goes; once
// unmapped, the memory the driver still holds in its globals looks leaked
// and LeakSanitizer can name neither its module nor its functions, so no
// suppression could be narrow. Kept loaded, that memory stays reachable and
// anything the driver really leaks is reported with its module's name.
#if defined(__SANITIZE_ADDRESS__)
#define KELVANE_KEEP_LIBRARIES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELVANE_KEEP_LIBRARIES 1
#endif
#endif

#ifdef KELVANE_KEEP_LIBRARIES
// Interposes the C library's dlclose for every library of the process.
extern "C" int dlclose(void*) { return 0; }
#endif
