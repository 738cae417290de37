/*
 * vid_webgl.c - the video driver over WebGL 1: device creation and reset,
 * frames, alpha blending, rectangles and textures, as vid_drv.c does them
 * over desktop OpenGL.
 *
 * Failing GL calls are traced with the text of the operation they stand for
 * (vid_check) and the driver carries on; only a missing device or texture
 * ends the program. The browser shows the frame when the animation frame's
 * callback returns: present only checks for errors.
 */
#include "vid_webgl.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "native_text.h"
#include "vid_convert.h"
#include "vid_webgl_shaders.h"

/* Set as the last step of vid_create, used by vid_reset, and cleared when that same driver is
   destroyed. */
struct vid_data* g_device;

/* Texture data: the GL texture (0 until loaded) and the driver it belongs to. */
struct vid_texture {
  GLuint texture;
  struct vid_data* device;
};

/* Nothing is released here: GL objects are deleted by the destroy and free functions before the
   record goes. */
static void no_destructor(void* pair) { (void)pair; }
static void* vid_data_record[] = {"vid_data", (void*)no_destructor};
static void* vid_texture_record[] = {"vid_texture", (void*)no_destructor};

/* A driver's handle is its address carried as an integer, so it is valid only until the driver is
   destroyed. */
static struct vid_data* data_of(__kesl_int video) { return (struct vid_data*)(intptr_t)video; }

struct gl_error_text {
  GLenum code;
  const char* name;
  const char* description;
};

static const struct gl_error_text kErrors[] = {
    {GL_INVALID_ENUM, "GL_INVALID_ENUM",
     "An unacceptable value is specified for an enumerated argument."},
    {GL_INVALID_VALUE, "GL_INVALID_VALUE", "A numeric argument is out of range."},
    {GL_INVALID_OPERATION, "GL_INVALID_OPERATION",
     "The specified operation is not allowed in the current state."},
    {GL_INVALID_FRAMEBUFFER_OPERATION, "GL_INVALID_FRAMEBUFFER_OPERATION",
     "The framebuffer object is not complete."},
    {GL_OUT_OF_MEMORY, "GL_OUT_OF_MEMORY",
     "There is not enough memory left to execute the command."},
};

void vid_report(const char* call_text, const char* error_name, unsigned code,
                const char* description) {
  trace("Failed: %s\n", call_text);
  trace("Error : %s (0x%08hd)\n", error_name, (short)code);
  trace("Description : %s\n", description);
}

/* GL keeps an error until it is asked for, so one check covers every GL call since the previous
   check, and the text names the operation, not necessarily the exact call that failed. */
void vid_check(const char* call_text) {
  GLenum code = glGetError();
  if (code == GL_NO_ERROR) return;
  /* These stand when the code is not in kErrors. */
  const char* name = "GL_UNKNOWN_ERROR";
  const char* description = "Unknown error.";
  for (size_t k = 0; k < sizeof kErrors / sizeof kErrors[0]; ++k) {
    if (kErrors[k].code == code) {
      name = kErrors[k].name;
      description = kErrors[k].description;
    }
  }
  vid_report(call_text, name, code, description);
  /* Several errors may be pending; draining them keeps a leftover from being blamed on the next
     checked operation. */
  while (glGetError() != GL_NO_ERROR) {
  }
}

struct vid_data* vid_create(const char* canvas) {
  struct vid_data* data = NATIVE_NEW(struct vid_data, vid_data_record);
  memset(data, 0, sizeof *data);
  EmscriptenWebGLContextAttributes attributes;
  /* Fills in the defaults, so the fields set below must come after it. */
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.majorVersion = 1;
  attributes.minorVersion = 0;
  /* An opaque canvas: the clear colour's alpha of 0 must not show the page through. */
  attributes.alpha = EM_FALSE;
  attributes.depth = EM_FALSE;
  attributes.stencil = EM_FALSE;
  attributes.antialias = EM_FALSE;
  data->context = emscripten_webgl_create_context(canvas, &attributes);
  /* Emscripten returns a handle above 0 on success. The context must also be current before any GL
     call below. */
  if (data->context <= 0 || emscripten_webgl_make_context_current(data->context) != 0) {
    trace("Failed: %s\n",
          "data->d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hwnd, "
          "D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &data->device)");
    trace("Description : %s\n", "WebGL 1 is not available on this canvas.");
    native_fatal("Failed to initialize video");
  }
  /* The quad's buffer and the vertex layout: attribute 0 holds (x, y, z). */
  glGenBuffers(1, &data->quad_buffer);
  glBindBuffer(GL_ARRAY_BUFFER, data->quad_buffer);
  /* NULL data only reserves the storage; each rectangle overwrites it through glBufferSubData with
     the same number of floats. */
  glBufferData(GL_ARRAY_BUFFER, VID_RECT_STRIP_FLOATS * sizeof(float), NULL, GL_STREAM_DRAW);
  /* The attribute remembers the buffer bound at this moment, so the bind above must come first.
     The stride is 3 floats, 12 bytes. */
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), NULL);
  glEnableVertexAttribArray(0);
  vid_check("data->device->SetFVF(D3DFVF_XYZ)");
  /* A later driver replaces an earlier one here. */
  g_device = data;
  return data;
}

void vid_reset(int width, int height) {
  /* Without a driver there is no context to set a viewport on. */
  if (g_device == NULL) return;
  glViewport(0, 0, width, height);
  vid_check("g_Device->Reset(&params)");
}

void __kesl__vid__destroy___int(__kesl_int video) {
  struct vid_data* data = data_of(video);
  if (data->context > 0) {
    /* The buffer is deleted while its context still exists. */
    glDeleteBuffers(1, &data->quad_buffer);
    emscripten_webgl_destroy_context(data->context);
    data->context = 0;
  }
  /* A driver created later stays registered when an older one is destroyed. */
  if (g_device == data) g_device = NULL;
  NATIVE_DELETE(data);
}

void __kesl__vid__begin__scene___int(__kesl_int video) {
  struct vid_data* data = data_of(video);
  /* WebGL has no call that opens a scene; the frame starts by making the quad's buffer current
     again. */
  glBindBuffer(GL_ARRAY_BUFFER, data->quad_buffer);
  vid_check("data->device->BeginScene()");
}

void __kesl__vid__present___int(__kesl_int video) {
  (void)video;
  /* This check drains what the frame left pending, so the next one has something to report only if
     an error arises in between. */
  vid_check("data->device->EndScene()");
  vid_check("data->device->Present(NULL, NULL, NULL, NULL)");
}

void __kesl__vid__clear___int___EngColor(__kesl_int video, struct EngColor colour) {
  (void)video;
  /* Going through the packed value rounds each channel to 8 bits. For 0x00FF8040 red is 255/255 =
     1, green 128/255, about 0.5, blue 64/255, about 0.25, and alpha 0. */
  uint32_t argb = vid_color_to_argb(colour.r, colour.g, colour.b, colour.a);
  glClearColor(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f,
               (argb & 0xFF) / 255.0f, (argb >> 24) / 255.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  vid_check("data->device->Clear(0, NULL, D3DCLEAR_TARGET, color->toInt(), 0, 0)");
}

void __kesl__vid__set__alpha__blend___int___bool(__kesl_int video, __kesl_bool on) {
  (void)video;
  if (!on) {
    glDisable(GL_BLEND);
    vid_check("data->device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE)");
    return;
  }
  glEnable(GL_BLEND);
  vid_check("data->device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE)");
  /* The result is source * alpha + destination * (1 - alpha): at alpha 0.25 a quarter of the new
     colour over three quarters of the old. It is set on enabling only, as the factors have no
     effect while blending is off. */
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  vid_check("data->device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA)");
  /* One glBlendFunc call sets both factors, hence two checks with the text of each. */
  vid_check("data->device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA)");
}

void __kesl__vid__draw__rect___EngRect___int(struct EngRect rect, __kesl_int video) {
  struct vid_data* data = data_of(video);
  /* Without both shaders bound there is nothing WebGL can draw with. */
  if (!vid_use_shaders(data)) return;
  float triangles[VID_RECT_STRIP_FLOATS];
  vid_rect_strip(rect.x, rect.y, rect.width, rect.height, triangles);
  /* glBufferSubData writes to whichever buffer is bound, so the quad's is bound again first. */
  glBindBuffer(GL_ARRAY_BUFFER, data->quad_buffer);
  glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof triangles, triangles);
  vid_check("data->device->SetFVF(D3DFVF_XYZ)");
  /* Four vertices as a strip make two triangles that share the middle two. */
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  vid_check(
      "data->device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, triangles, sizeof(D3DXVECTOR3))");
}

/* The little-endian unsigned value of `size` bytes at p. */
static uint32_t little_endian(const unsigned char* p, int size) {
  uint32_t value = 0;
  /* Starts at the highest byte and shifts it up: the bytes 36 00 00 00 (hex) give 0x36, which is
     54. */
  for (int k = size - 1; k >= 0; --k) value = value << 8 | p[k];
  return value;
}

/* An uncompressed 24- or 32-bit BMP as RGBA rows from the bottom (GL's
 * order); NULL for any other file. */
static unsigned char* read_bmp(const char* path, int* width, int* height) {
  FILE* file = fopen(path, "rb");
  if (file == NULL) return NULL;
  unsigned char header[54];
  unsigned char* pixels = NULL;
  /* A file shorter than the header, or without the "BM" mark, leaves through done with pixels
     still NULL. */
  if (fread(header, 1, sizeof header, file) != sizeof header || header[0] != 'B' ||
      header[1] != 'M')
    goto done;
  uint32_t offset = little_endian(header + 10, 4);
  int32_t w = (int32_t)little_endian(header + 18, 4), h = (int32_t)little_endian(header + 22, 4);
  int bits = (int)little_endian(header + 28, 2);
  uint32_t compression = little_endian(header + 30, 4);
  /* In a BMP a negative height means that the rows are stored from the top down. */
  int top_down = h < 0;
  if (top_down) h = -h;
  /* The 16384 limit also bounds the allocation below: 16384 * 16384 * 4 is 2^30 bytes, which still
     fits a 32-bit size_t. */
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384 || (bits != 24 && bits != 32) ||
      (compression != 0 && !(compression == 3 && bits == 32)))
    goto done;
  /* BMP rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits take 9 bytes and occupy 12. */
  size_t row_size = ((size_t)w * (size_t)bits / 8 + 3) & ~(size_t)3;
  unsigned char* row = malloc(row_size);
  pixels = malloc((size_t)w * (size_t)h * 4);
  /* The pixels start where the header says, not necessarily right after the bytes read so far. */
  fseek(file, (long)offset, SEEK_SET);
  for (int y = 0; y < h; ++y) {
    /* A truncated file gives no texture at all: the rows read so far are discarded and NULL is
       returned. */
    if (fread(row, 1, row_size, file) != row_size) {
      free(pixels);
      pixels = NULL;
      break;
    }
    /* Rows of a top-down file are written in reverse: with h = 4 the first row read goes to row 3. */
    unsigned char* out = pixels + (size_t)(top_down ? h - 1 - y : y) * (size_t)w * 4;
    for (int x = 0; x < w; ++x) {
      const unsigned char* in = row + (size_t)x * (size_t)(bits / 8);
      /* BMP stores blue, green, red; the first and third bytes swap places. A 24-bit file has no
         alpha and becomes opaque. */
      out[4 * x] = in[2];
      out[4 * x + 1] = in[1];
      out[4 * x + 2] = in[0];
      out[4 * x + 3] = bits == 32 ? in[3] : 255;
    }
  }
  free(row);
  *width = w;
  *height = h;
/* Reached on success and on every refusal once the file is open, so it is closed in one place. */
done:
  fclose(file);
  return pixels;
}

static GLuint texture_from_file(const char* path) {
  int width = 0, height = 0;
  unsigned char* pixels = read_bmp(path, &width, &height);
  if (pixels == NULL) return 0;
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  /* The default minifying filter needs mipmaps, and none are made here; without this line the
     texture would be incomplete and sample as black. */
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  /* WebGL 1 samples textures of any size only without wrapping. */
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  /* Loading leaves the active texture unit with nothing bound, so a texture set there earlier has
     to be set again. */
  glBindTexture(GL_TEXTURE_2D, 0);
  /* glTexImage2D has taken its own copy of the pixels. */
  free(pixels);
  return texture;
}

__kesl_int __kesl__vid__load__texture___int___string(__kesl_int video, __kesl_ref_t path) {
  struct vid_texture* res = NATIVE_NEW(struct vid_texture, vid_texture_record);
  res->device = data_of(video);
  char* file = utf8_from_string(path);
  res->texture = texture_from_file(file);
  /* Runs before the fatal exit below, so that a GL error is traced first. An unreadable file
     raises no GL error and shows only in the zero texture. */
  vid_check("D3DXCreateTextureFromFileW(data->device, path->value, &res->texture)");
  if (res->texture == 0) native_fatal(format_string("Failed to load texture '%s'", file));
  free(file);
  /* The path's count is released here, once the converted copy is no longer needed. */
  kesl_release(path);
  return (__kesl_int)(intptr_t)res;
}

void __kesl__vid__set__texture___int___int___bool(__kesl_int texture, __kesl_int stage,
                                                  __kesl_bool on) {
  struct vid_texture* data = (struct vid_texture*)(intptr_t)texture;
  /* Units are numbered consecutively: stage 2 selects GL_TEXTURE2. The unit stays active
     afterwards, so a later bind acts on it. */
  glActiveTexture(GL_TEXTURE0 + (GLenum)stage);
  glBindTexture(GL_TEXTURE_2D, on ? data->texture : 0);
  vid_check(on ? "data->device->SetTexture(source, data->texture)"
               : "data->device->SetTexture(source, NULL)");
}

void __kesl__vid__free__texture___int(__kesl_int texture) {
  struct vid_texture* data = (struct vid_texture*)(intptr_t)texture;
  if (data->texture != 0) {
    /* Deleting a texture also unbinds it from the active unit; the record itself goes after its GL
       object. */
    glDeleteTextures(1, &data->texture);
    data->texture = 0;
  }
  NATIVE_DELETE(data);
}
