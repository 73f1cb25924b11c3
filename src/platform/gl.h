// The one place that includes OpenGL and GLU (immediate mode, OpenGL 1.4 features).
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>
