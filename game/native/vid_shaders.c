/*
 * vid_shaders.c - shaders compiled from GLSL files at run time, bound and
 * given named constants.
 *
 * Each file becomes a separable GL program of one stage, so a vertex and a
 * pixel shader are bound independently (program pipeline stages) and each
 * keeps its own constants, which are its uniforms. A uniform that the file
 * does not declare, or that the compiler dropped, has no location: setting it
 * is fatal, as an unknown constant is.
 */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "native_text.h"
#include "vid_drv.h"

/* Shader data; the program stands for both the shader and its constant table. */
struct vid_shader {
  __kesl_bool is_pixel_shader;
  struct vid_data* device;
  GLuint program;
};

static void no_destructor(void* pair) { (void)pair; }
static void* vid_shader_record[] = {"vid_shader", (void*)no_destructor};

static struct vid_shader* shader_of(__kesl_int shader) {
  return (struct vid_shader*)(intptr_t)shader;
}

/* The whole file as a new malloc'd text; NULL when it cannot be read. */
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
    "glCreateShaderProgramv(pixel ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER, 1, sources)";

/* Compiles and links one stage; on failure ends the program with the
 * compiler's log, or with the unreadable path. */
static GLuint compile_program(__kesl_bool pixel, const char* path) {
  char* source = read_file(path);
  if (source == NULL) {
    /* Paths are relative to the working directory: the game runs from its folder. */
    trace(
        "Failed: fopen(\"%s\", \"rb\")\nDescription : %s (the game reads data/ from "
        "the folder it runs in)\n",
        path, strerror(errno));
    native_fatal(format_string("Failed to load shader '%s'", path));
  }
  const char* sources[] = {source};
  GLuint program =
      glCreateShaderProgramv(pixel ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER, 1, sources);
  free(source);
  vid_check(kCompileCall);
  GLint linked = GL_FALSE;
  if (program != 0) glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked == GL_TRUE) return program;
  GLint log_size = 0;
  if (program != 0) glGetProgramiv(program, GL_INFO_LOG_LENGTH, &log_size);
  char* log = calloc((size_t)log_size + 1, 1);
  if (log_size > 0) glGetProgramInfoLog(program, log_size, NULL, log);
  vid_report(kCompileCall, "GL_COMPILE_FAILED", 0, "The shader did not compile.");
  if (log[0] != 0) native_fatal(format_string("Shader compilation failed\n\n%s", log));
  native_fatal(format_string("Failed to load shader '%s'", path));
}

__kesl_int __kesl__vid__load__shader___int___bool___string(__kesl_int video, __kesl_bool pixel,
                                                           __kesl_ref_t path) {
  char* file = utf8_from_string(path);
  GLuint program = compile_program(pixel, file);
  free(file);
  struct vid_shader* data = NATIVE_NEW(struct vid_shader, vid_shader_record);
  data->is_pixel_shader = pixel;
  data->device = (struct vid_data*)(intptr_t)video;
  data->program = program;
  kesl_release(path);
  return (__kesl_int)(intptr_t)data;
}

void __kesl__vid__bind__shader___int___bool(__kesl_int shader, __kesl_bool on) {
  struct vid_shader* data = shader_of(shader);
  GLbitfield stage = data->is_pixel_shader ? GL_FRAGMENT_SHADER_BIT : GL_VERTEX_SHADER_BIT;
  glUseProgramStages(data->device->pipeline, stage, on ? data->program : 0);
  vid_check(on ? "glUseProgramStages(pipeline, stage, data->program)"
               : "glUseProgramStages(pipeline, stage, 0)");
}

void __kesl__vid__free__shader___int(__kesl_int shader) {
  struct vid_shader* data = shader_of(shader);
  if (data->program != 0) {
    glDeleteProgram(data->program);
    data->program = 0;
  }
  NATIVE_DELETE(data);
}

/* The location of a named constant; ends the program when there is none.
 * Releases the name's count. */
static GLint constant_location(struct vid_shader* data, __kesl_ref_t name) {
  char* text = utf8_from_string(name);
  kesl_release(name);
  GLint location = glGetUniformLocation(data->program, text);
  if (location < 0) {
    /* The text says "pixel" for vertex shaders too. */
    trace("Unknown pixel shader constant '%s'\n", text);
    native_fatal(format_string("Unknown pixel shader constant '%s'", text));
  }
  free(text);
  return location;
}

void __kesl__vid__set__constant4___int___float___float___float___float___string(
    __kesl_int shader, __kesl_float a, __kesl_float b, __kesl_float c, __kesl_float d,
    __kesl_ref_t name) {
  struct vid_shader* data = shader_of(shader);
  const float vals[4] = {a, b, c, d};
  glProgramUniform4fv(data->program, constant_location(data, name), 1, vals);
  vid_check("glProgramUniform4fv(data->program, location, 1, vals)");
}

void __kesl__vid__set__constant3___int___float___float___float___string(
    __kesl_int shader, __kesl_float a, __kesl_float b, __kesl_float c, __kesl_ref_t name) {
  struct vid_shader* data = shader_of(shader);
  const float vals[3] = {a, b, c};
  glProgramUniform3fv(data->program, constant_location(data, name), 1, vals);
  vid_check("glProgramUniform3fv(data->program, location, 1, vals)");
}

void __kesl__vid__set__constant2___int___float___float___string(__kesl_int shader, __kesl_float a,
                                                                __kesl_float b, __kesl_ref_t name) {
  struct vid_shader* data = shader_of(shader);
  const float vals[2] = {a, b};
  glProgramUniform2fv(data->program, constant_location(data, name), 1, vals);
  vid_check("glProgramUniform2fv(data->program, location, 1, vals)");
}

void __kesl__vid__set__constant1___int___float___string(__kesl_int shader, __kesl_float a,
                                                        __kesl_ref_t name) {
  struct vid_shader* data = shader_of(shader);
  glProgramUniform1fv(data->program, constant_location(data, name), 1, &a);
  vid_check("glProgramUniform1fv(data->program, location, 1, &a)");
}
