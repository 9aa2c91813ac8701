// The OpenGL entry points of this folder: libepoxy's on the desktop (OpenGL 3.3 core), the
// browser's WebGL 2 (OpenGL ES 3.0) in the web build. Include this, never a GL header.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
