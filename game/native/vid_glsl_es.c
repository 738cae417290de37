/* vid_glsl_es.c - desktop GLSL rewritten for GLSL ES 1.00 (see vid_glsl_es.h). */
#define _GNU_SOURCE /* memmem */
#include "vid_glsl_es.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The output grows in a malloc'd buffer. */
struct text {
  char* data;
  size_t length, capacity;
};

static void append(struct text* t, const char* s, size_t n) {
  /* The extra 1 is room for the terminating zero. Capacity is set to twice the need: the
     36-character header appended to an empty buffer needs 37 bytes and allocates 74, so a run of
     short appends seldom reallocates. */
  if (t->length + n + 1 > t->capacity) {
    t->capacity = (t->length + n + 1) * 2;
    t->data = realloc(t->data, t->capacity);
  }
  memcpy(t->data + t->length, s, n);
  t->length += n;
  /* The zero is not counted in length, so the next append overwrites it and data reads as a C
     string after each append. */
  t->data[t->length] = 0;
}

static void append_text(struct text* t, const char* s) { append(t, s, strlen(s)); }

static const char* skip_blanks(const char* p, const char* end) {
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  return p;
}

/* The word at p (letters, digits, '_') copied into `word`; returns the end of it. */
static const char* read_word(const char* p, const char* end, char* word, size_t size) {
  size_t n = 0;
  while (p < end && (isalnum((unsigned char)*p) || *p == '_')) {
    /* Characters that do not fit are dropped but still consumed, so the returned pointer stands
       after the whole word even when the copy is cut. */
    if (n + 1 < size) word[n++] = *p;
    ++p;
  }
  /* When no word starts at p the copy is empty and p comes back unchanged; parse_declaration
     relies on this to notice a missing part. */
  word[n] = 0;
  return p;
}

/* A declaration `[layout(location = N)] QUALIFIER TYPE NAME;` on one line. */
struct declaration {
  int location; /* -1 without a layout */
  char qualifier[GLSL_ES_NAME_SIZE], type[GLSL_ES_NAME_SIZE], name[GLSL_ES_NAME_SIZE];
};

static int parse_declaration(const char* p, const char* end, struct declaration* d) {
  d->location = -1;
  p = skip_blanks(p, end);
  if (end - p > 6 && strncmp(p, "layout", 6) == 0) {
    const char* close = memchr(p, ')', (size_t)(end - p));
    const char* equals = memchr(p, '=', (size_t)(end - p));
    /* The '=' must stand before the first ')', otherwise it does not belong to the layout. */
    if (close == NULL || equals == NULL || equals > close) return 0;
    /* atoi skips the blank and stops at the bracket: "layout(location = 2)" gives 2. */
    d->location = atoi(equals + 1);
    p = skip_blanks(close + 1, end);
  }
  p = skip_blanks(read_word(p, end, d->qualifier, sizeof d->qualifier), end);
  p = skip_blanks(read_word(p, end, d->type, sizeof d->type), end);
  p = skip_blanks(read_word(p, end, d->name, sizeof d->name), end);
  /* The ';' must follow the name directly, so arrays, initialisers, lists of names and precision
     qualifiers are refused: in "uniform vec4 a, b;" parsing stops at the comma. Text after the ';'
     is ignored and does not reach the output. */
  return d->qualifier[0] && d->type[0] && d->name[0] && p < end && *p == ';';
}

static void add_name(char names[][GLSL_ES_NAME_SIZE], int* count, const char* name) {
  /* Beyond GLSL_ES_MAX_NAMES a name is not recorded, though its declaration is still written to
     the output. */
  if (*count >= GLSL_ES_MAX_NAMES) return;
  snprintf(names[*count], GLSL_ES_NAME_SIZE, "%s", name);
  ++*count;
}

static void declare(struct text* out, const char* qualifier, const struct declaration* d) {
  append_text(out, qualifier);
  append_text(out, " ");
  append_text(out, d->type);
  append_text(out, " ");
  append_text(out, d->name);
  append_text(out, ";\n");
}

/* Rewrites one line; 0 when it is a form this rewrite does not know. */
static int rewrite_line(const char* line, const char* end, int pixel, int* in_block,
                        struct text* out, struct glsl_es_shader* shader) {
  const char* p = skip_blanks(line, end);
  /* Inside the block every line is swallowed, including the one with the closing brace. */
  if (*in_block) {
    if (memchr(p, '}', (size_t)(end - p)) != NULL) *in_block = 0;
    return 1;
  }
  if (end - p >= 8 && strncmp(p, "#version", 8) == 0) return 1; /* the header has its own */
  struct declaration d;
  char first[GLSL_ES_NAME_SIZE];
  /* A line such as "#define" yields an empty word here, because '#' is not a word character, and
     is therefore copied through. */
  read_word(p, end, first, sizeof first);
  /* Interpolation qualifiers have no GLSL ES 1.00 form: such lines are refused. */
  static const char* const kDeclarationWords[] = {"layout", "in",     "out",           "uniform",
                                                  "flat",   "smooth", "noperspective", "centroid"};
  int declares = 0;
  for (size_t k = 0; k < sizeof kDeclarationWords / sizeof kDeclarationWords[0]; ++k)
    declares |= strcmp(first, kDeclarationWords[k]) == 0;
  /* Tested before the declaration parse, which would refuse the block's opening line. A block
     closed on the same line leaves in_block at 0. */
  if (strcmp(first, "out") == 0 && memmem(p, (size_t)(end - p), "gl_PerVertex", 12) != NULL) {
    /* The vertex output block: GLSL ES has gl_Position built in. */
    *in_block = memchr(p, '}', (size_t)(end - p)) == NULL;
    return 1;
  }
  if (!declares) {
    /* Copied from line, not from p, to keep the indentation. */
    append(out, line, (size_t)(end - line));
    append_text(out, "\n");
    return 1;
  }
  if (!parse_declaration(p, end, &d)) return 0;
  if (strcmp(d.qualifier, "uniform") == 0) {
    add_name(shader->uniforms, &shader->uniform_count, d.name);
    declare(out, "uniform", &d);
  } else if (strcmp(d.qualifier, "in") == 0) {
    if (!pixel) {
      /* The location is stored before add_name raises the count, and under the same limit, so both
         arrays share one index. */
      if (shader->attribute_count < GLSL_ES_MAX_NAMES)
        shader->attribute_locations[shader->attribute_count] = d.location;
      add_name(shader->attributes, &shader->attribute_count, d.name);
    }
    declare(out, pixel ? "varying" : "attribute", &d);
  } else if (strcmp(d.qualifier, "out") == 0) {
    if (!pixel) {
      /* Vertex outputs and pixel inputs both become varyings without locations, so the two stages
         are matched by name alone. */
      declare(out, "varying", &d);
    } else {
      /* "out vec4 colour;" becomes "#define colour gl_FragColor", so the body's assignments reach
         the built-in output unchanged. */
      append_text(out, "#define ");
      append_text(out, d.name);
      append_text(out, " gl_FragColor\n");
    }
  } else {
    return 0;
  }
  return 1;
}

struct glsl_es_shader glsl_es_from_desktop(const char* source, int pixel) {
  struct glsl_es_shader shader;
  /* Zeroing leaves text NULL and the counts at 0, which is what the failure return below hands
     back. */
  memset(&shader, 0, sizeof shader);
  struct text out = {NULL, 0, 0};
  /* Fragment shaders of GLSL ES have no default float precision; world
     coordinates need more than mediump's. */
  append_text(&out, "#version 100\nprecision highp float;\n");
  int in_block = 0;
  const char* line = source;
  while (*line) {
    const char* end = strchr(line, '\n');
    if (end == NULL) end = line + strlen(line);
    /* Taken before the '\r' is trimmed; afterwards end no longer points at the '\n' and the next
       line would start one character early. */
    const char* next = *end ? end + 1 : end;
    if (end > line && end[-1] == '\r') --end;
    if (!rewrite_line(line, end, pixel, &in_block, &out, &shader)) {
      snprintf(shader.bad_line, sizeof shader.bad_line, "%.*s", (int)(end - line), line);
      /* The partial output is dropped and shader.text stays NULL, which tells the caller to look
         at bad_line. */
      free(out.data);
      return shader;
    }
    line = next;
  }
  /* The buffer now belongs to the caller, who releases it with glsl_es_free. */
  shader.text = out.data;
  return shader;
}

int glsl_es_has_uniform(const struct glsl_es_shader* shader, const char* name) {
  for (int k = 0; k < shader->uniform_count; ++k)
    if (strcmp(shader->uniforms[k], name) == 0) return 1;
  return 0;
}

void glsl_es_free(struct glsl_es_shader* shader) {
  free(shader->text);
  /* Clearing the pointer makes a second call do nothing, as free accepts NULL. */
  shader->text = NULL;
}
