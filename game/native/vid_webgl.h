/*
 * vid_webgl.h - the web video driver's data and the two operations that the
 * web window layer calls itself (creation on the page's canvas and the reset
 * after a resize). The operations the engine module calls are declared in
 * engine_abi.h; both layers define them, a program links one.
 */
#ifndef VID_WEBGL_H
#define VID_WEBGL_H

#include <GLES2/gl2.h>
#include <emscripten/html5.h>

#include "engine_abi.h"

struct vid_shader;

/* Driver data, allocated through the runtime's tracked allocator as the
 * desktop driver's is. WebGL 1 has no separate stages: the bound vertex and
 * pixel shaders are linked into one program when a rectangle is drawn. */
struct vid_data {
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context; /* 0 until created */
  GLuint quad_buffer;
  struct vid_shader* vertex_shader; /* bound now, or NULL */
  struct vid_shader* pixel_shader;
};

/* The most recently created driver: the one a settled resize resets. */
extern struct vid_data* g_device;

/* Creates the WebGL 1 context of the canvas named by the CSS selector
 * `canvas`; without one the program ends with "Failed to initialize video". */
struct vid_data* vid_create(const char* canvas);

/* Fits the device to the canvas's new size in pixels. */
void vid_reset(int width, int height);

#endif /* VID_WEBGL_H */
