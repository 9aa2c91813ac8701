// GLSL sources of the GL renderer's programs, and compiling and linking them.
// kMeshFs and kUiFs carry no #version line: the renderer prepends it with the defines of
// each variant (TEXTURED).
#pragma once

#include <engine/platform/sdl/detail/gl.h>

#include <string>

namespace engine::platform::detail {

namespace glsl {
extern const char* const kMeshVs;
extern const char* const kMeshFs;
extern const char* const kSkyVs;
extern const char* const kSkyFs;
extern const char* const kSkyBlitFs;
extern const char* const kSkyCellsVs;
extern const char* const kSkyGradientFs;
extern const char* const kUpscaleVs;
extern const char* const kUpscaleFs;
extern const char* const kLayerFs;
extern const char* const kParticleVs;
extern const char* const kParticleFs;
extern const char* const kUiVs;
extern const char* const kUiFs;
} // namespace glsl

// Compiles and links one program; 0 with `error` set to the driver's log on failure.
GLuint linkProgram(const std::string& vs, const std::string& fs, std::string* error);

} // namespace engine::platform::detail
