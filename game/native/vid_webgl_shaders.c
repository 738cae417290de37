/*
 * vid_webgl_shaders.c - the game's shader files on WebGL 1: each file is
 * rewritten for GLSL ES (vid_glsl_es.c) and compiled as one shader object;
 * the bound vertex and pixel shader are linked into a program when a
 * rectangle is drawn, once per pair.
 *
 * A shader keeps its own constants, as a separable desktop program keeps its
 * uniforms: each set value is stored with the shader and given to the
 * pair's program at every draw. A constant the file does not declare is
 * fatal when it is set, as in the desktop driver.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "native_text.h"
#include "vid_glsl_es.h"
#include "vid_webgl_shaders.h"

struct vid_constant {
  int count; /* 0 until set */
  float values[4];
};

struct vid_shader {
  __kesl_bool is_pixel_shader;
  struct vid_data* device;
  GLuint shader;
  struct glsl_es_shader source; /* declared names; its text is freed once compiled */
  struct vid_constant constants[GLSL_ES_MAX_NAMES];
};

/* A linked pair, with the location of each shader's uniforms in its program. */
struct vid_link {
  struct vid_shader* vertex;
  struct vid_shader* pixel;
  GLuint program; /* 0 when the pair does not link */
  GLint vertex_locations[GLSL_ES_MAX_NAMES];
  GLint pixel_locations[GLSL_ES_MAX_NAMES];
  struct vid_link* next;
};

static struct vid_link* g_links;

static void no_destructor(void* pair) { (void)pair; }
static void* vid_shader_record[] = {"vid_shader", (void*)no_destructor};

static struct vid_shader* shader_of(__kesl_int shader) {
  return (struct vid_shader*)(intptr_t)shader;
}

static char* read_file(const char* path) {
  FILE* file = fopen(path, "rb");
  if (file == NULL) return NULL;
  fseek(file, 0, SEEK_END);
  long size = ftell(file);
  fseek(file, 0, SEEK_SET);
  char* text = malloc((size_t)size + 1);
  size_t got = fread(text, 1, (size_t)size, file);
  fclose(file);
  text[got] = 0;
  return text;
}

static const char kCompileCall[] =
    "hr = D3DXCompileShaderFromFileW(path->value, NULL, NULL, \"main\", isPixelShader ? \"ps_2_0\" : "
    "\"vs_2_0\", 0, &code, &errMsg, &constantTable)";

/* Ends the program with the GL log of `object` (a shader, or a program when
 * `program`), or with the path when the log is empty. */
__attribute__((noreturn)) static void fail_with_log(GLuint object, int program, const char* path) {
  GLint log_size = 0;
  if (program)
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &log_size);
  else
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &log_size);
  char* log = calloc((size_t)log_size + 1, 1);
  if (log_size > 0) {
    if (program)
      glGetProgramInfoLog(object, log_size, NULL, log);
    else
      glGetShaderInfoLog(object, log_size, NULL, log);
  }
  vid_report(kCompileCall, "GL_COMPILE_FAILED", 0, "The shader did not compile.");
  if (log[0] != 0) native_fatal(format_string("Shader compilation failed\n\n%s", log));
  native_fatal(format_string("Failed to load shader '%s'", path));
}

static void compile(struct vid_shader* data, const char* path) {
  char* text = read_file(path);
  if (text == NULL) {
    vid_report(kCompileCall, "GL_FILE_NOT_FOUND", 0, "The shader file cannot be read.");
    native_fatal(format_string("Failed to load shader '%s'", path));
  }
  data->source = glsl_es_from_desktop(text, data->is_pixel_shader);
  free(text);
  if (data->source.text == NULL) {
    vid_report(kCompileCall, "GL_COMPILE_FAILED", 0, "The shader did not compile.");
    native_fatal(format_string("Shader compilation failed\n\nno GLSL ES form of the line: %s",
                               data->source.bad_line));
  }
  data->shader = glCreateShader(data->is_pixel_shader ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER);
  const char* sources[] = {data->source.text};
  glShaderSource(data->shader, 1, sources, NULL);
  glCompileShader(data->shader);
  glsl_es_free(&data->source);
  vid_check(data->is_pixel_shader ? "driverData->device->CreatePixelShader((DWORD *)code->"
                                    "GetBufferPointer(), &data->shader)"
                                  : "driverData->device->CreateVertexShader((DWORD *)code->"
                                    "GetBufferPointer(), &data->shader)");
  GLint compiled = GL_FALSE;
  glGetShaderiv(data->shader, GL_COMPILE_STATUS, &compiled);
  if (compiled != GL_TRUE) fail_with_log(data->shader, 0, path);
}

__kesl_int __kesl__vid__load__shader___int___bool___string(__kesl_int video, __kesl_bool pixel,
                                                           __kesl_ref_t path) {
  char* file = utf8_from_string(path);
  struct vid_shader* data = NATIVE_NEW(struct vid_shader, vid_shader_record);
  memset(data, 0, sizeof *data);
  data->is_pixel_shader = pixel;
  data->device = (struct vid_data*)(intptr_t)video;
  compile(data, file);
  free(file);
  kesl_release(path);
  return (__kesl_int)(intptr_t)data;
}

void __kesl__vid__bind__shader___int___bool(__kesl_int shader, __kesl_bool on) {
  struct vid_shader* data = shader_of(shader);
  struct vid_shader** slot =
      data->is_pixel_shader ? &data->device->pixel_shader : &data->device->vertex_shader;
  if (on)
    *slot = data;
  else if (*slot == data)
    *slot = NULL;
  if (data->is_pixel_shader)
    vid_check(on ? "data->device->SetPixelShader(ps->shader)"
                 : "data->device->SetPixelShader(NULL)");
  else
    vid_check(on ? "data->device->SetVertexShader(vs->shader)"
                 : "data->device->SetVertexShader(NULL)");
}

void __kesl__vid__free__shader___int(__kesl_int shader) {
  struct vid_shader* data = shader_of(shader);
  for (struct vid_link** link = &g_links; *link != NULL;) {
    struct vid_link* here = *link;
    if (here->vertex != data && here->pixel != data) {
      link = &here->next;
      continue;
    }
    if (here->program != 0) glDeleteProgram(here->program);
    *link = here->next;
    free(here);
  }
  if (data->device->vertex_shader == data) data->device->vertex_shader = NULL;
  if (data->device->pixel_shader == data) data->device->pixel_shader = NULL;
  if (data->shader != 0) glDeleteShader(data->shader);
  NATIVE_DELETE(data);
}

static void find_locations(GLuint program, const struct vid_shader* shader, GLint* locations) {
  for (int k = 0; k < shader->source.uniform_count; ++k)
    locations[k] = glGetUniformLocation(program, shader->source.uniforms[k]);
}

static struct vid_link* link_pair(struct vid_shader* vertex, struct vid_shader* pixel) {
  struct vid_link* link = calloc(1, sizeof *link);
  link->vertex = vertex;
  link->pixel = pixel;
  link->program = glCreateProgram();
  glAttachShader(link->program, vertex->shader);
  glAttachShader(link->program, pixel->shader);
  for (int k = 0; k < vertex->source.attribute_count; ++k) {
    int location = vertex->source.attribute_locations[k];
    glBindAttribLocation(link->program, (GLuint)(location < 0 ? k : location),
                         vertex->source.attributes[k]);
  }
  glLinkProgram(link->program);
  GLint linked = GL_FALSE;
  glGetProgramiv(link->program, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) fail_with_log(link->program, 1, "data/(vertex and pixel shader)");
  find_locations(link->program, vertex, link->vertex_locations);
  find_locations(link->program, pixel, link->pixel_locations);
  link->next = g_links;
  g_links = link;
  return link;
}

/* The values go through a local array: the runtime header packs the structs
 * here (pack(1)), and Emscripten's GL functions read floats only at 4-byte
 * aligned addresses. */
static void upload(const struct vid_shader* shader, const GLint* locations) {
  for (int k = 0; k < shader->source.uniform_count; ++k) {
    const struct vid_constant* c = &shader->constants[k];
    if (locations[k] < 0) continue; /* declared but dropped by the compiler */
    float values[4];
    memcpy(values, c->values, sizeof values);
    switch (c->count) {
      case 1: glUniform1fv(locations[k], 1, values); break;
      case 2: glUniform2fv(locations[k], 1, values); break;
      case 3: glUniform3fv(locations[k], 1, values); break;
      case 4: glUniform4fv(locations[k], 1, values); break;
      default: break;
    }
  }
}

int vid_use_shaders(struct vid_data* device) {
  struct vid_shader* vertex = device->vertex_shader;
  struct vid_shader* pixel = device->pixel_shader;
  if (vertex == NULL || pixel == NULL) return 0;
  struct vid_link* link = g_links;
  while (link != NULL && (link->vertex != vertex || link->pixel != pixel)) link = link->next;
  if (link == NULL) link = link_pair(vertex, pixel);
  glUseProgram(link->program);
  upload(vertex, link->vertex_locations);
  upload(pixel, link->pixel_locations);
  vid_check("data->constantTable->SetFloatArray(data->device, handle, vals, 4)");
  return 1;
}

/* Stores a constant's value; an undeclared name ends the program. Releases
 * the name's count. */
static void set_constant(__kesl_int shader, const float* values, int count, __kesl_ref_t name) {
  struct vid_shader* data = shader_of(shader);
  char* text = utf8_from_string(name);
  kesl_release(name);
  int k = 0;
  while (k < data->source.uniform_count && strcmp(data->source.uniforms[k], text) != 0) ++k;
  if (k == data->source.uniform_count) {
    /* The text says "pixel" for vertex shaders too. */
    trace("Unknown pixel shader constant '%s'\n", text);
    native_fatal(format_string("Unknown pixel shader constant '%s'", text));
  }
  free(text);
  data->constants[k].count = count;
  memcpy(data->constants[k].values, values, (size_t)count * sizeof(float));
}

void __kesl__vid__set__constant4___int___float___float___float___float___string(
    __kesl_int shader, __kesl_float a, __kesl_float b, __kesl_float c, __kesl_float d,
    __kesl_ref_t name) {
  const float vals[4] = {a, b, c, d};
  set_constant(shader, vals, 4, name);
}

void __kesl__vid__set__constant3___int___float___float___float___string(
    __kesl_int shader, __kesl_float a, __kesl_float b, __kesl_float c, __kesl_ref_t name) {
  const float vals[3] = {a, b, c};
  set_constant(shader, vals, 3, name);
}

void __kesl__vid__set__constant2___int___float___float___string(__kesl_int shader, __kesl_float a,
                                                                __kesl_float b, __kesl_ref_t name) {
  const float vals[2] = {a, b};
  set_constant(shader, vals, 2, name);
}

void __kesl__vid__set__constant1___int___float___string(__kesl_int shader, __kesl_float a,
                                                        __kesl_ref_t name) {
  set_constant(shader, &a, 1, name);
}
