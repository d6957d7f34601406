# The sanitizer build: -DLUMO_SANITIZE=ON (scripts/test builds it into
# build/san) compiles the whole tree with AddressSanitizer (and its leak
# checker) and UBSan. Qt and the system libraries stay as Debian ships them,
# uninstrumented: a fault inside them shows only as a crash, and a report
# that starts in them is suppressed in tools/sanitize/*.supp.
#
# Every executable gets the runtime options built in (tools/sanitize/
# default_options.cpp), so ctest, a test binary run by hand, the child
# processes the tests start and the program itself all report alike; the
# environment's ASAN_OPTIONS, LSAN_OPTIONS and UBSAN_OPTIONS still override.

option(LUMO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(LUMO_SANITIZE)
  # UB stays recoverable at compile time so the suppressions file can apply;
  # the built-in halt_on_error=1 makes every other report end the process.
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-optimize-sibling-calls)
  # An instrumented test executable weighs some 300 MB, a third of it
  # relocations of the sanitizers' static data and debug sections: packed
  # relocations and compressed debug sections (the symbolizer reads them)
  # bring it to about 200 MB. A hundred of them would still not fit on a
  # small disk: scripts/sanitize links, runs and deletes them in batches.
  add_link_options(-fsanitize=address,undefined -Wl,--compress-debug-sections=zlib -Wl,-z,pack-relative-relocs)
  # libjpeg (Debian's libjpeg62-turbo) keeps a thread-local variable; when
  # Qt's jpeg image plugin brings it in with dlopen at the first JPEG it
  # decodes, GCC 12's leak checker records a bogus dynamic-TLS range for it
  # ("DTLS 11 at 0x4ee-0x8000015f0" with LSAN_OPTIONS=verbosity=1) and its
  # tracer faults reading that range at exit ("Tracer caught signal 11").
  # The runtime's fault, not Qt's or ours: loaded at start-up, the variable
  # lives in the static TLS block the checker reads correctly, so every
  # executable of this build names libjpeg as needed whether it calls it or not.
  add_link_options(-Wl,--push-state,--no-as-needed,-l:libjpeg.so.62,--pop-state)
  # tools/sanitize/default_options.cpp's dlclose must be the one every
  # library binds to, also those opened later with dlopen.
  add_link_options(-Wl,--export-dynamic-symbol=dlclose)
  add_compile_definitions(LUMO_SANITIZE)
  add_library(lumo_sanitize_options OBJECT ${CMAKE_SOURCE_DIR}/tools/sanitize/default_options.cpp)
  target_compile_definitions(lumo_sanitize_options PRIVATE
    LUMO_SANITIZE_SUPPRESSIONS="${CMAKE_SOURCE_DIR}/tools/sanitize")
  # Into every executable (an object library linked directly adds its object).
  link_libraries($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:lumo_sanitize_options>)
endif()
