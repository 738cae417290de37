// kesl_web_window.js - put in front of a window-subsystem program by the emcc preset:
// such a program's main receives no arguments, under node as in a page.
Module['arguments'] = [];
