/* vid_gl.c - OpenGL entry points and the check report. */
#include "vid_gl.h"

#include <SDL.h>

#include "native_text.h"

/* One pointer per table entry, null until vid_gl_load fills it, so no GL name redirected by
   vid_gl.h may be called before that. */
#define VID_GL_DEFINE(type, name) type vid_##name;
VID_GL_FUNCTIONS(VID_GL_DEFINE)
#undef VID_GL_DEFINE

int vid_gl_load(void) {
  /* A missing entry point only clears this flag and the loading goes on, so one run traces all the
     missing names. */
  int complete = 1;
/* # and ## take the name before macro expansion, so the redirecting defines in vid_gl.h do not
   apply: glGenBuffers is looked up as "glGenBuffers" and stored in vid_glGenBuffers. */
#define VID_GL_LOAD(type, name)                      \
  vid_##name = (type)SDL_GL_GetProcAddress(#name);   \
  if (vid_##name == NULL) {                          \
    trace("Missing OpenGL entry point %s\n", #name); \
    complete = 0;                                    \
  }
  VID_GL_FUNCTIONS(VID_GL_LOAD)
#undef VID_GL_LOAD
  return complete;
}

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
    {GL_STACK_UNDERFLOW, "GL_STACK_UNDERFLOW",
     "An operation would cause an internal stack to underflow."},
    {GL_STACK_OVERFLOW, "GL_STACK_OVERFLOW",
     "An operation would cause an internal stack to overflow."},
};

void vid_report(const char* call_text, const char* error_name, unsigned code,
                const char* description) {
  trace("Failed: %s\n", call_text);
  trace("Error : %s (0x%08hd)\n", error_name, (short)code);
  trace("Description : %s\n", description);
}

/* GL keeps an error until it is read, so a failure of an unchecked call since the previous check
   is reported under this text too. */
void vid_check(const char* call_text) {
  GLenum code = glGetError();
  if (code == GL_NO_ERROR) return;
  /* Stays in place for a code that kErrors does not list, so vid_report still gets printable text. */
  const char* name = "GL_UNKNOWN_ERROR";
  const char* description = "Unknown error.";
  for (size_t k = 0; k < sizeof kErrors / sizeof kErrors[0]; ++k) {
    if (kErrors[k].code == code) {
      name = kErrors[k].name;
      description = kErrors[k].description;
    }
  }
  vid_report(call_text, name, code, description);
  /* GL may queue several errors; the next check must only see its own call's. */
  while (glGetError() != GL_NO_ERROR) {
  }
}
