/*
 * vid_webgl_shaders.h - what the web driver's drawing needs of its shaders,
 * and the check report both of its files use.
 */
#ifndef VID_WEBGL_SHADERS_H
#define VID_WEBGL_SHADERS_H

#include "vid_webgl.h"

/* Makes the program of the bound vertex and pixel shader current, linked on
 * first use, and gives it every constant set on either; 0 when a shader is
 * missing or the pair does not link. */
int vid_use_shaders(struct vid_data* device);

/* The check report: when the last GL call failed, traces "Failed: " + the
 * call text, the error's name and code, and its description; then goes on. */
void vid_check(const char* call_text);

/* The same three trace lines for a failure that GL does not report itself. */
void vid_report(const char* call_text, const char* error_name, unsigned code,
                const char* description);

#endif /* VID_WEBGL_SHADERS_H */
