/*
 * vid_gl.h - the OpenGL entry points beyond GL 1.1 that the driver uses,
 * fetched from the context at creation (libGL only promises GL 1.1 symbols).
 * After vid_gl_load() each name below is callable under its usual GL name.
 */
#ifndef VID_GL_H
#define VID_GL_H

#include <GL/gl.h>
#include <GL/glext.h>

/* type, name: every entry point is listed once and loaded in one loop. */
#define VID_GL_FUNCTIONS(X)                                      \
  X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                 \
  X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                 \
  X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)           \
  X(PFNGLGENBUFFERSPROC, glGenBuffers)                           \
  X(PFNGLBINDBUFFERPROC, glBindBuffer)                           \
  X(PFNGLBUFFERDATAPROC, glBufferData)                           \
  X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                     \
  X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)         \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray) \
  X(PFNGLUSEPROGRAMPROC, glUseProgram)                           \
  X(PFNGLCREATESHADERPROGRAMVPROC, glCreateShaderProgramv)       \
  X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                       \
  X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)             \
  X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                     \
  X(PFNGLGENPROGRAMPIPELINESPROC, glGenProgramPipelines)         \
  X(PFNGLBINDPROGRAMPIPELINEPROC, glBindProgramPipeline)         \
  X(PFNGLUSEPROGRAMSTAGESPROC, glUseProgramStages)               \
  X(PFNGLDELETEPROGRAMPIPELINESPROC, glDeleteProgramPipelines)   \
  X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)           \
  X(PFNGLPROGRAMUNIFORM1FVPROC, glProgramUniform1fv)             \
  X(PFNGLPROGRAMUNIFORM2FVPROC, glProgramUniform2fv)             \
  X(PFNGLPROGRAMUNIFORM3FVPROC, glProgramUniform3fv)             \
  X(PFNGLPROGRAMUNIFORM4FVPROC, glProgramUniform4fv)             \
  X(PFNGLACTIVETEXTUREPROC, glActiveTexture)

#define VID_GL_DECLARE(type, name) extern type vid_##name;
VID_GL_FUNCTIONS(VID_GL_DECLARE)
#undef VID_GL_DECLARE

#define glGenVertexArrays vid_glGenVertexArrays
#define glBindVertexArray vid_glBindVertexArray
#define glDeleteVertexArrays vid_glDeleteVertexArrays
#define glGenBuffers vid_glGenBuffers
#define glBindBuffer vid_glBindBuffer
#define glBufferData vid_glBufferData
#define glDeleteBuffers vid_glDeleteBuffers
#define glVertexAttribPointer vid_glVertexAttribPointer
#define glEnableVertexAttribArray vid_glEnableVertexAttribArray
#define glUseProgram vid_glUseProgram
#define glCreateShaderProgramv vid_glCreateShaderProgramv
#define glGetProgramiv vid_glGetProgramiv
#define glGetProgramInfoLog vid_glGetProgramInfoLog
#define glDeleteProgram vid_glDeleteProgram
#define glGenProgramPipelines vid_glGenProgramPipelines
#define glBindProgramPipeline vid_glBindProgramPipeline
#define glUseProgramStages vid_glUseProgramStages
#define glDeleteProgramPipelines vid_glDeleteProgramPipelines
#define glGetUniformLocation vid_glGetUniformLocation
#define glProgramUniform1fv vid_glProgramUniform1fv
#define glProgramUniform2fv vid_glProgramUniform2fv
#define glProgramUniform3fv vid_glProgramUniform3fv
#define glProgramUniform4fv vid_glProgramUniform4fv
#define glActiveTexture vid_glActiveTexture

/* Loads every entry point from the current context; 0 when one is missing. */
int vid_gl_load(void);

/* The check report: when the last GL call failed, traces "Failed: " + the
 * call text, the error's name and code, and its description; then goes on. */
void vid_check(const char* call_text);

/* The same three trace lines for a failure that GL does not report itself. */
void vid_report(const char* call_text, const char* error_name, unsigned code,
                const char* description);

#endif /* VID_GL_H */
