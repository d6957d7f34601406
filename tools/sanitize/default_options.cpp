// The sanitizer runtime's options, built into every executable of the
// sanitizer build (cmake/sanitize.cmake). The runtime asks for them before
// main; the environment's *SAN_OPTIONS are read after them and win.

#ifndef LUMO_SANITIZE_SUPPRESSIONS
#error "built by cmake/sanitize.cmake only"
#endif

extern "C" {

// check_initialization_order: a global read before its initialiser ran in
// another file is reported, not silently zero.
const char* __asan_default_options() {
  return "check_initialization_order=1:strict_init_order=1:detect_leaks=1:print_suppressions=0";
}

const char* __lsan_default_options() {
  return "suppressions=" LUMO_SANITIZE_SUPPRESSIONS "/lsan.supp:print_suppressions=0";
}

// Recoverable at compile time (so suppressions apply), fatal at run time.
const char* __ubsan_default_options() {
  return "halt_on_error=1:print_stacktrace=1:suppressions=" LUMO_SANITIZE_SUPPRESSIONS "/ubsan.supp";
}
}

// Nothing is unloaded in this build. A leak report's stack names each frame
// by the module it lies in; a module closed before the leak check at exit
// (Mesa's driver when the last GL display closes, a Qt plugin, a library a
// plugin opened) leaves only "<unknown module>" frames that no suppression
// can match and nobody can read. Every library's dlclose binds to this one,
// which leaves the module mapped; the program never relies on reloading one.
extern "C" __attribute__((visibility("default"))) int dlclose(void*) { return 0; }
