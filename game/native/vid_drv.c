/*
 * vid_drv.c - the video driver over OpenGL: device creation and reset,
 * frames, alpha blending, rectangles and textures.
 *
 * Failing GL calls are traced with the text of the operation they stand for
 * (vid_check) and the driver carries on; only a missing device or texture
 * ends the program.
 */
#include "vid_drv.h"

#include <stdlib.h>

#include "native_text.h"
#include "vid_convert.h"

struct vid_data* g_device;

static void no_destructor(void* pair) { (void)pair; }
static void* vid_data_record[] = {"vid_data", (void*)no_destructor};
static void* vid_texture_record[] = {"vid_texture", (void*)no_destructor};

static struct vid_data* data_of(__kesl_int video) { return (struct vid_data*)(intptr_t)video; }

/* The quad's buffer and the vertex layout: attribute 0 holds (x, y, z). */
static void create_quad(struct vid_data* data) {
  glGenVertexArrays(1, &data->vertex_array);
  glBindVertexArray(data->vertex_array);
  glGenBuffers(1, &data->quad_buffer);
  glBindBuffer(GL_ARRAY_BUFFER, data->quad_buffer);
  glBufferData(GL_ARRAY_BUFFER, VID_RECT_STRIP_FLOATS * sizeof(float), NULL, GL_STREAM_DRAW);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), NULL);
  glEnableVertexAttribArray(0);
  glGenProgramPipelines(1, &data->pipeline);
  glBindProgramPipeline(data->pipeline);
  vid_check("glBindProgramPipeline(data->pipeline)");
}

struct vid_data* vid_create(SDL_Window* window) {
  struct vid_data* data = NATIVE_NEW(struct vid_data, vid_data_record);
  memset(data, 0, sizeof *data);
  data->window = window;
  /* Separate vertex and pixel programs bound side by side need GL 4.1. */
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  data->context = SDL_GL_CreateContext(window);
  if (data->context == NULL || !vid_gl_load()) {
    if (data->context == NULL) {
      trace("Failed: SDL_GL_CreateContext(window) for an OpenGL 4.1 core profile\n");
      trace("Description : %s\n", SDL_GetError());
    }
    native_fatal("Failed to initialize video");
  }
  /* Presentation interval "default": wait for the display, as a windowed device does. */
  SDL_GL_SetSwapInterval(1);
  create_quad(data);
  g_device = data;
  return data;
}

void vid_reset(SDL_Window* window) {
  if (g_device == NULL) return;
  int width, height;
  SDL_GL_GetDrawableSize(window, &width, &height);
  glViewport(0, 0, width, height);
  vid_check("g_Device->Reset(&params)");
}

void __kesl__vid__destroy___int(__kesl_int video) {
  struct vid_data* data = data_of(video);
  if (data->context != NULL) {
    glDeleteProgramPipelines(1, &data->pipeline);
    glDeleteBuffers(1, &data->quad_buffer);
    glDeleteVertexArrays(1, &data->vertex_array);
    SDL_GL_DeleteContext(data->context);
    data->context = NULL;
  }
  /* The window exists for the device alone; the loop has ended already. */
  if (data->window != NULL) {
    SDL_DestroyWindow(data->window);
    data->window = NULL;
  }
  if (g_device == data) g_device = NULL;
  NATIVE_DELETE(data);
  SDL_Quit();
}

void __kesl__vid__begin__scene___int(__kesl_int video) {
  struct vid_data* data = data_of(video);
  glBindVertexArray(data->vertex_array);
  glBindProgramPipeline(data->pipeline);
  vid_check("glBindProgramPipeline(data->pipeline)");
}

void __kesl__vid__present___int(__kesl_int video) {
  struct vid_data* data = data_of(video);
  glFlush();
  vid_check("glFlush()");
  SDL_GL_SwapWindow(data->window);
  vid_check("SDL_GL_SwapWindow(data->window)");
}

void __kesl__vid__clear___int___EngColor(__kesl_int video, struct EngColor colour) {
  (void)video;
  /* The colour goes through the 8-bit packing, so it clamps and rounds
     * exactly as the packed value says. */
  uint32_t argb = vid_color_to_argb(colour.r, colour.g, colour.b, colour.a);
  glClearColor(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f,
               (argb & 0xFF) / 255.0f, (argb >> 24) / 255.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  vid_check("glClear(GL_COLOR_BUFFER_BIT)");
}

void __kesl__vid__set__alpha__blend___int___bool(__kesl_int video, __kesl_bool on) {
  (void)video;
  if (!on) {
    /* Only the switch: the factors stay as they were set. */
    glDisable(GL_BLEND);
    vid_check("glDisable(GL_BLEND)");
    return;
  }
  glEnable(GL_BLEND);
  vid_check("glEnable(GL_BLEND)");
  /* GL sets both factors in one call. */
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  vid_check("glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)");
}

void __kesl__vid__draw__rect___EngRect___int(struct EngRect rect, __kesl_int video) {
  struct vid_data* data = data_of(video);
  float triangles[VID_RECT_STRIP_FLOATS];
  vid_rect_strip(rect.x, rect.y, rect.width, rect.height, triangles);
  glBindBuffer(GL_ARRAY_BUFFER, data->quad_buffer);
  glBufferData(GL_ARRAY_BUFFER, sizeof triangles, triangles, GL_STREAM_DRAW);
  vid_check("glBufferData(GL_ARRAY_BUFFER, sizeof triangles, triangles, GL_STREAM_DRAW)");
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  vid_check("glDrawArrays(GL_TRIANGLE_STRIP, 0, 4)");
}

/* Reads a BMP through SDL into a new RGBA texture; 0 when the file cannot be read. */
static GLuint texture_from_file(const char* path) {
  SDL_Surface* loaded = SDL_LoadBMP(path);
  if (loaded == NULL) return 0;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
  SDL_FreeSurface(loaded);
  if (rgba == NULL) return 0;
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rgba->w, rgba->h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               rgba->pixels);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  SDL_FreeSurface(rgba);
  return texture;
}

__kesl_int __kesl__vid__load__texture___int___string(__kesl_int video, __kesl_ref_t path) {
  struct vid_texture* res = NATIVE_NEW(struct vid_texture, vid_texture_record);
  res->device = data_of(video);
  char* file = utf8_from_string(path);
  res->texture = texture_from_file(file);
  vid_check(
      "glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, "
      "GL_UNSIGNED_BYTE, pixels)");
  if (res->texture == 0)
    trace("Failed: SDL_LoadBMP(\"%s\")\nDescription : %s\n", file, SDL_GetError());
  if (res->texture == 0) native_fatal(format_string("Failed to load texture '%s'", file));
  free(file);
  kesl_release(path);
  return (__kesl_int)(intptr_t)res;
}

void __kesl__vid__set__texture___int___int___bool(__kesl_int texture, __kesl_int stage,
                                                  __kesl_bool on) {
  struct vid_texture* data = (struct vid_texture*)(intptr_t)texture;
  glActiveTexture(GL_TEXTURE0 + stage);
  glBindTexture(GL_TEXTURE_2D, on ? data->texture : 0);
  vid_check(on ? "glBindTexture(GL_TEXTURE_2D, data->texture)" : "glBindTexture(GL_TEXTURE_2D, 0)");
}

void __kesl__vid__free__texture___int(__kesl_int texture) {
  struct vid_texture* data = (struct vid_texture*)(intptr_t)texture;
  if (data->texture != 0) {
    glDeleteTextures(1, &data->texture);
    data->texture = 0;
  }
  NATIVE_DELETE(data);
}
