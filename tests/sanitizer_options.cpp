// Sanitizer settings compiled into every test program, so they hold however
// the program is started (CTest, a debugger, by hand).
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORLAN_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define MORLAN_ASAN 1
#endif

#ifdef MORLAN_ASAN
extern "C" {
const char* __asan_default_options();
const char* __lsan_default_suppressions();
const char* __ubsan_default_options();

const char* __asan_default_options() { return "detect_leaks=1:abort_on_error=1:strict_string_checks=1"; }

// Third-party leaks only; Morlan's own leaks must fail the tests.
const char* __lsan_default_suppressions() {
  return
      // fontconfig keeps its parsed configuration and font cache for the process lifetime.
      "leak:libfontconfig.so\n"
      // Qt's platform plugins and the GL dispatch library allocate once per process.
      "leak:libQt6Gui.so\n"
      "leak:libGLX\n"
      "leak:libEGL\n";
}

const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
}
#endif
