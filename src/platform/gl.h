// The one place that includes OpenGL and GLU (immediate mode, OpenGL 1.4 features). In the
// browser these are Emscripten's headers over WebGL 2: the fixed path's GL 1.x calls are
// declared there but never made (the page draws with the shader path).
#pragma once

#ifdef __EMSCRIPTEN__
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
// WebGL reads the frame back only as RGBA.
inline constexpr bool GlReadsRgb = false;
#else
#include <GL/gl.h>
#include <GL/glu.h>
inline constexpr bool GlReadsRgb = true;
#endif
