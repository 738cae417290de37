/*
 * vid_drv.h - the video driver's data and the two operations that the
 * window layer calls itself (creation and the reset after a resize). The
 * operations the engine module calls are declared in engine_abi.h.
 */
#ifndef VID_DRV_H
#define VID_DRV_H

#include <SDL.h>

#include "engine_abi.h"
#include "vid_gl.h"

/* Driver data, allocated through the runtime's tracked allocator so that a
 * driver that is never destroyed shows in the leak report. */
struct vid_data {
  SDL_Window* window;
  SDL_GLContext context; /* the device; null until created */
  GLuint vertex_array, quad_buffer, pipeline;
};

/* Texture data: the GL texture (0 until loaded) and the driver it belongs to. */
struct vid_texture {
  GLuint texture;
  struct vid_data* device;
};

/* The most recently created driver: the one a settled resize resets. */
extern struct vid_data* g_device;

/* Creates the OpenGL device for the window; without one the program ends
 * with "Failed to initialize video". */
struct vid_data* vid_create(SDL_Window* window);

/* Fits the device to the window's new client size. */
void vid_reset(SDL_Window* window);

#endif /* VID_DRV_H */
