// Sanitizer builds only: the viewer's built-in AddressSanitizer options.
// Debian 12's sanitizer runtime (GCC 12) keeps its own record of each
// thread's dynamic TLS blocks by intercepting __tls_get_addr, and guesses
// the size of a block the C library allocated; depending on where the heap
// happens to put that block, the guess is garbage and the leak check at
// exit crashes reading it ("Tracer caught signal 11"), so a run that leaked
// nothing ends with exit code 1. Which run hits it changes with anything
// that moves the heap (a root folder's name was enough). Without the
// interception LeakSanitizer still scans every thread's stack and static
// TLS and the whole heap; only blocks of dynamic TLS (the GL driver's) go
// unscanned. ASAN_OPTIONS given at run time still override this.
#if defined(__SANITIZE_ADDRESS__)
#define KELVANE_ASAN_DEFAULTS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELVANE_ASAN_DEFAULTS 1
#endif
#endif

#ifdef KELVANE_ASAN_DEFAULTS
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif
