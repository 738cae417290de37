/*
 * vid_convert.h - the pure arithmetic of the video driver: colour packing and
 * the rectangle quad. Kept free of the runtime and of OpenGL so that both the
 * real driver and the headless stand-in use, and unit tests check, one copy.
 */
#ifndef VID_CONVERT_H
#define VID_CONVERT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Packs a colour as 0xAARRGGBB: each component becomes trunc(c * 255 + 0.5),
 * clamped to 0..255. */
uint32_t vid_color_to_argb(float r, float g, float b, float a);

/* Number of floats of a rectangle's triangle strip: four (x, y, z) corners. */
enum { VID_RECT_STRIP_FLOATS = 12 };

/* Corners of the strip in drawing order: (x, y), (x, y + h), (x + w, y),
 * (x + w, y + h), each with z = 0; two triangles cover the rectangle. */
void vid_rect_strip(float x, float y, float w, float h, float out[VID_RECT_STRIP_FLOATS]);

#ifdef __cplusplus
}
#endif

#endif /* VID_CONVERT_H */
