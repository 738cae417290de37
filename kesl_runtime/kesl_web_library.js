// kesl_web_library.js - JavaScript library functions of the emcc preset's link.
mergeInto(LibraryManager.library, {
  // The link's stack check calls this when the stack in linear memory would
  // pass its end. Thrown as the RangeError of an exhausted call stack, so
  // that both read as a stack overflow (kesl_runtime_web_faults.cpp), not as
  // Emscripten's abort.
  __handle_stack_overflow: function (requested) {
    throw new RangeError('stack overflow');
  },
});
