/*
 * engine_abi.h - the C side of the engine modules' `extern` functions and of
 * the three engine callbacks.
 *
 * The compiler names an extern function "__kesl__" + the escaped name (every
 * "_" doubled) + "___" + the key of each parameter type, so `vid_clear(int,
 * EngColor)` in engine.kesl is `__kesl__vid__clear___int___EngColor` here.
 * Both the real layer (SDL2 + OpenGL) and the headless stand-in define these
 * functions; a program links exactly one of them.
 *
 * Ownership follows the runtime contract: every reference argument (engine,
 * string) carries one count that the callee releases; the native pointers
 * that the language keeps are plain `int` words (the target is 32-bit).
 */
#ifndef ENGINE_ABI_H
#define ENGINE_ABI_H

#include <kesl_runtime.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Value structs of eng_graphics, laid out as the compiler lays them out. */
struct EngColor {
  __kesl_float r, g, b, a;
};
struct EngRect {
  __kesl_float x, y, width, height;
};

/* The UTF-16 text of a string reference: the units start 12 bytes into the block. */
static inline const __kesl_char* kesl_string_units(__kesl_ref_t s) {
  return (const __kesl_char*)(s.ref + 3);
}
static inline __kesl_int kesl_string_length(__kesl_ref_t s) { return *(const __kesl_int*)s.ptr; }

/* Gives back the count a reference argument carried (the callee's duty). */
static inline void kesl_release(__kesl_ref_t r) { __KESL_DEC_REF(r); }

/* Tracked blocks of the native layer: the payload starts two words into a
 * runtime block whose record names the kind of data. The allocation macro
 * records the file and line of the expansion, i.e. of the allocating layer. */
#define NATIVE_NEW(type, record) ((type*)(__kesl_alloc((__kesl_int)sizeof(type), (record)) + 2))
#define NATIVE_DELETE(payload) __kesl_free((__kesl_int*)(payload)-2)

/* ---- window and loop (engine.kesl: wnd_create, wnd_run, wnd_time_ms) ---- */
__kesl_int __kesl__wnd__create___Engine___string(__kesl_ref_t engine, __kesl_ref_t title);
void __kesl__wnd__run___Engine(__kesl_ref_t engine);
/* Milliseconds of the layer's performance counter; the engine's frame clock. */
__kesl_double __kesl__wnd__time__ms(void);

/* ---- video driver ---- */
void __kesl__vid__destroy___int(__kesl_int video);
void __kesl__vid__begin__scene___int(__kesl_int video);
void __kesl__vid__present___int(__kesl_int video);
void __kesl__vid__clear___int___EngColor(__kesl_int video, struct EngColor colour);
void __kesl__vid__set__alpha__blend___int___bool(__kesl_int video, __kesl_bool on);
void __kesl__vid__draw__rect___EngRect___int(struct EngRect rect, __kesl_int video);
__kesl_int __kesl__vid__load__texture___int___string(__kesl_int video, __kesl_ref_t path);
void __kesl__vid__set__texture___int___int___bool(__kesl_int texture, __kesl_int stage,
                                                  __kesl_bool on);
void __kesl__vid__free__texture___int(__kesl_int texture);

/* ---- shaders ---- */
__kesl_int __kesl__vid__load__shader___int___bool___string(__kesl_int video, __kesl_bool pixel,
                                                           __kesl_ref_t path);
void __kesl__vid__bind__shader___int___bool(__kesl_int shader, __kesl_bool on);
void __kesl__vid__free__shader___int(__kesl_int shader);
void __kesl__vid__set__constant4___int___float___float___float___float___string(
    __kesl_int shader, __kesl_float a, __kesl_float b, __kesl_float c, __kesl_float d,
    __kesl_ref_t name);
void __kesl__vid__set__constant3___int___float___float___float___string(
    __kesl_int shader, __kesl_float a, __kesl_float b, __kesl_float c, __kesl_ref_t name);
void __kesl__vid__set__constant2___int___float___float___string(__kesl_int shader, __kesl_float a,
                                                                __kesl_float b, __kesl_ref_t name);
void __kesl__vid__set__constant1___int___float___string(__kesl_int shader, __kesl_float a,
                                                        __kesl_ref_t name);

/* ---- callbacks defined in engine.kesl; each releases its engine argument ---- */
void __kesl__engineTick___Engine(__kesl_ref_t engine);
void __kesl__engineResize___Engine___float___float___bool(__kesl_ref_t engine, __kesl_float width,
                                                          __kesl_float height, __kesl_bool reset);
void __kesl__engineMouse___Engine___float___float___int___int(__kesl_ref_t engine, __kesl_float x,
                                                              __kesl_float y, __kesl_int kind,
                                                              __kesl_int button);

/* Mouse kinds and buttons as the engine numbers them. */
enum { MOUSE_DOWN = 0, MOUSE_UP = 1, MOUSE_MOVE = 2 };
enum { BUTTON_LEFT = 0, BUTTON_RIGHT = 1, BUTTON_MIDDLE = 2 };

#ifdef __cplusplus
}
#endif

#endif /* ENGINE_ABI_H */
