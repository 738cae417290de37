/*
 * vid_glsl_es.h - the game's desktop shaders (GLSL 4.10 core, one stage per
 * file) rewritten for WebGL 1 (GLSL ES 1.00), so that the web layer runs the
 * same files from data/ as the desktop layer.
 *
 * The rewrite is line by line and covers the forms the shaders use: the
 * #version line, `in`/`out` declarations with or without a location layout
 * (vertex inputs become attributes, stage outputs and fragment inputs
 * varyings, the fragment output gl_FragColor), the gl_PerVertex block, and
 * uniform declarations, whose names are collected so that the layer can tell
 * an unknown constant when it is set. Pure C: unit-tested on the host.
 */
#ifndef VID_GLSL_ES_H
#define VID_GLSL_ES_H

#ifdef __cplusplus
extern "C" {
#endif

enum { GLSL_ES_MAX_NAMES = 16, GLSL_ES_NAME_SIZE = 64 };

struct glsl_es_shader {
  char* text; /* the GLSL ES source, malloc'd; NULL when a line could not be rewritten */
  int uniform_count;
  char uniforms[GLSL_ES_MAX_NAMES][GLSL_ES_NAME_SIZE];
  /* Vertex inputs with their layout location (-1 when none was given). */
  int attribute_count;
  char attributes[GLSL_ES_MAX_NAMES][GLSL_ES_NAME_SIZE];
  int attribute_locations[GLSL_ES_MAX_NAMES];
  /* The line that could not be rewritten, when text is NULL. */
  char bad_line[GLSL_ES_NAME_SIZE * 2];
};

/* Rewrites `source` (a vertex shader, or a pixel shader when `pixel`). */
struct glsl_es_shader glsl_es_from_desktop(const char* source, int pixel);

/* Whether the shader declares a uniform named `name`. */
int glsl_es_has_uniform(const struct glsl_es_shader* shader, const char* name);

void glsl_es_free(struct glsl_es_shader* shader);

#ifdef __cplusplus
}
#endif

#endif /* VID_GLSL_ES_H */
