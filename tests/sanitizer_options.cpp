// Sanitizer settings compiled into every test program and, in a sanitizer
// build, into the desktop program, so they hold however a program is
// started (CTest, a debugger, by hand, a scripted desktop session).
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

// The desktop program meets the X11 keyboard library, which reads past the
// end of a string it hands to strndup (harmless, but strict checks stop it).
#ifdef MORLAN_DESKTOP_PROGRAM
const char* __asan_default_options() { return "detect_leaks=1:abort_on_error=1"; }
#else
const char* __asan_default_options() { return "detect_leaks=1:abort_on_error=1:strict_string_checks=1"; }
#endif

// Third-party leaks only; Morlan's own leaks must fail the tests.
const char* __lsan_default_suppressions() {
  return
      // fontconfig keeps its parsed configuration and font cache for the process lifetime.
      "leak:libfontconfig.so\n"
      // Qt's platform plugins and the GL dispatch library allocate once per process.
      "leak:libQt6Gui.so\n"
      "leak:libGLX\n"
      // libdbus keeps a buffer of the session-bus connection that Qt opens.
      "leak:libdbus-1.so\n"
      "leak:libEGL\n";
}

const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
}
#endif
