/*
 * Holds the GLSL text of the renderer's passes and turns a vertex and fragment pair into a linked
 * GL program. linkProgram compiles both stages through compileShader, which first passes each text
 * through forContext to suit the platform's GLSL dialect. Failure at either step comes back as 0
 * plus an optional message, with the GL objects made so far deleted. Two fragment sources carry no
 * version line, so their user has to put one in front, along with the defines that pick a variant.
 * A current GL context is needed.
 */
#include <engine/platform/sdl/detail/gl_shaders.h>

namespace engine::platform::detail {

namespace glsl {

// Lighting is worked out per vertex, so uSunDir must be unit length and point towards the sun. The
// normal's y, moved from -1..1 to 0..1, blends ground ambient into sky ambient; uUnlit at 1
// replaces the light with white. Fog is linear in distance: with start 100 and end 300, a vertex
// 150 away gets (150 - 100) / 200 = 0.25.
const char* const kMeshVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uViewProj;
uniform mat4 uModel;
uniform mat3 uNormalMat;
uniform vec4 uColor;
uniform vec4 uUvST;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbSky;
uniform vec3 uAmbGround;
uniform vec3 uCamPos;
uniform vec3 uFog;      // start, 1 / (end - start), on (0 or 1)
uniform float uUnlit;
flat out vec4 vColor;  // constant across each face: the meshes are flat-shaded
out vec2 vUv;
out float vFog;
void main() {
    vec4 wp = uModel * vec4(aPos, 1.0);
    gl_Position = uViewProj * wp;
    vec3 n = normalize(uNormalMat * aNormal);
    float ndl = max(dot(n, uSunDir), 0.0);
    vec3 light = mix(uAmbGround, uAmbSky, n.y * 0.5 + 0.5) + uSunColor * ndl;
    light = mix(light, vec3(1.0), uUnlit);
    vec4 base = aColor * uColor;
    vColor = vec4(base.rgb * light, base.a);
    vUv = aUv * uUvST.xy + uUvST.zw;
    vFog = clamp((distance(wp.xyz, uCamPos) - uFog.x) * uFog.y, 0.0, 1.0) * uFog.z;
}
)";

// The version line must be put in front, followed by TEXTURED when the texture is wanted. Fog is
// mixed in after the texture so that the texels do not tint it, and alpha is left as it was.
const char* const kMeshFs = R"(
flat in vec4 vColor;
in vec2 vUv;
in float vFog;
uniform sampler2D uTex;
uniform vec3 uFogColor;
out vec4 oColor;
void main() {
    vec4 c = vColor;
#ifdef TEXTURED
    c *= texture(uTex, vUv);
#endif
    c.rgb = mix(c.rgb, uFogColor, vFog);
    oColor = c;
}
)";

// The three vertex ids give (-1,-1), (3,-1) and (-1,3), one triangle that covers the screen
// without a vertex buffer. Depth lands exactly on the far plane, so a strict less-than test
// against a cleared depth of 1 would reject it. vDir stays unnormalised so that it interpolates
// linearly.
const char* const kSkyVs = R"(#version 330 core
uniform mat4 uInvViewProj;
out vec3 vDir;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    gl_Position = vec4(p, 1.0, 1.0);
    vec4 nearP = uInvViewProj * vec4(p, -1.0, 1.0);
    vec4 farP = uInvViewProj * vec4(p, 1.0, 1.0);
    vDir = farP.xyz / farP.w - nearP.xyz / nearP.w;
}
)";

// The panorama reads mip level 0 because atan jumps at the seam and would otherwise select a tiny
// mip there. Clouds show only when the layer lies below the camera and the ray points down: a
// layer 100 below with d.y = -0.5 is hit at t = 200. The -0.002 limit keeps t bounded, and the
// fade hides the layer at the horizon, reaching full strength at d.y of about -0.11.
const char* const kSkyFs = R"(#version 330 core
in vec3 vDir;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uBelow;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform float uSunDisc;
uniform int uSkyMode;        // 0 gradient, 1 panorama texture
uniform sampler2D uSkyTex;
uniform vec4 uSkyTint;
uniform vec4 uSkyST;
uniform sampler2D uCloudTex;
uniform vec4 uCloud;         // on, layer height minus camera height, texture scale, coverage
uniform vec2 uCamXZ;
uniform vec2 uCloudOffset;
uniform vec3 uCloudColor;
uniform vec3 uCloudShade;
out vec4 oColor;
void main() {
    vec3 d = normalize(vDir);
    vec3 col;
    if (uSkyMode == 1) {
        vec2 uv = vec2(atan(d.x, d.z) / 6.2831853 + 0.5, acos(clamp(d.y, -1.0, 1.0)) / 3.14159265);
        col = textureLod(uSkyTex, uv * uSkyST.xy + uSkyST.zw, 0.0).rgb * uSkyTint.rgb;
    } else if (d.y >= 0.0) {
        col = mix(uHorizon, uTop, pow(d.y, 0.5));
    } else {
        col = mix(uHorizon, uBelow, pow(-d.y, 0.4));
    }
    if (uSunDisc > 0.5) {
        float s = max(dot(d, uSunDir), 0.0);
        col += uSunColor * (smoothstep(0.9990, 0.9996, s) * 0.9 + pow(s, 48.0) * 0.35 + pow(s, 5.0) * 0.08);
    }
    if (uCloud.x > 0.5 && d.y < -0.002 && uCloud.y < 0.0) {
        float t = uCloud.y / d.y;
        vec2 q = (uCamXZ + d.xz * t) * uCloud.z + uCloudOffset;
        float n = texture(uCloudTex, q).a * 0.7 + texture(uCloudTex, q * 2.7 + vec2(0.31, 0.57)).a * 0.3;
        float cover = smoothstep(1.0 - uCloud.w, 1.0 - uCloud.w + 0.28, n);
        vec3 cc = mix(uCloudShade, uCloudColor, smoothstep(0.35, 0.85, n));
        float fade = clamp(-d.y * 9.0, 0.0, 1.0);
        col = mix(col, cc, cover * fade);
    }
    oColor = vec4(col, 1.0);
}
)";

// The sky is shaded at a quarter of the resolution into a texture, then stretched over the
// pixels that no geometry covered (the sky cells that need it).
const char* const kSkyBlitFs = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uSky;
out vec4 oColor;
void main() { oColor = texture(uSky, vUv); }
)";

// The sky over the uncovered pixels, as a grid of cells at the far plane: where the sky is
// a smooth gradient the cells carry their colours in their vertices (nothing to fetch per
// pixel); the rest (clouds, the sun, panoramas) read the quarter-resolution shading.
const char* const kSkyCellsVs = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec4 aColor;
out vec2 vUv;
out vec4 vColor;
void main() {
    gl_Position = vec4(aPos, 1.0, 1.0);
    vUv = aPos * 0.5 + 0.5;
    vColor = aColor;
}
)";

// Vertex alpha is ignored, so the sky is written opaque.
const char* const kSkyGradientFs = R"(#version 330 core
in vec4 vColor;
out vec4 oColor;
void main() { oColor = vec4(vColor.rgb, 1.0); }
)";

// The scene drawn at a lower resolution, stretched over the window: one triangle that covers
// it, sampling with bilinear filtering. Nothing else on the way (no blending, no depth), so the
// pass costs about what a plain textured quad over the window does.
const char* const kUpscaleVs = R"(#version 330 core
out vec2 vUv;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    gl_Position = vec4(p, 0.0, 1.0);
    vUv = p * 0.5 + 0.5;
}
)";

// The bilinear filtering comes from the state of the texture bound to uScene, not from this code.
const char* const kUpscaleFs = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uScene;
out vec4 oColor;
void main() { oColor = texture(uScene, vUv); }
)";

// The UI's layer laid over the window texel for texel (with premultiplied blending).
const char* const kLayerFs = R"(#version 330 core
uniform sampler2D uLayer;
out vec4 oColor;
void main() { oColor = texelFetch(uLayer, ivec2(gl_FragCoord.xy), 0); }
)";

// Positions arrive in world space, so there is no model matrix; the fog formula must stay equal to
// the one in kMeshVs for particles to match the meshes around them.
const char* const kParticleVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uCamPos;
uniform vec3 uFog;
out vec2 vUv;
out vec4 vColor;
out float vFog;
void main() {
    gl_Position = uViewProj * vec4(aPos, 1.0);
    vUv = aUv;
    vColor = aColor;
    vFog = clamp((distance(aPos, uCamPos) - uFog.x) * uFog.y, 0.0, 1.0) * uFog.z;
}
)";

const char* const kParticleFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
in float vFog;
uniform sampler2D uTex;
uniform vec3 uFogColor;
out vec4 oColor;
void main() {
    vec4 c = vColor * texture(uTex, vUv);
    c.rgb = mix(c.rgb, uFogColor, vFog);
    oColor = c;
}
)";

// Colour and shape are flat because buildUiItem writes the same values to each vertex of a
// triangle; vLocal has to interpolate, as it is the pixel's offset from the item's centre.
const char* const kUiVs = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aLocal;
layout(location = 4) in vec4 aShape;
uniform mat4 uProj;
out vec2 vUv;
flat out vec4 vColor;
out vec2 vLocal;
flat out vec4 vShape;
void main() {
    gl_Position = uProj * vec4(aPos, 0.0, 1.0);
    vUv = aUv;
    vColor = aColor;
    vLocal = aLocal;
    vShape = aShape;
}
)";

// Needs a version line in front; TEXTURED adds the texture and PLAIN drops the edge maths. d is
// the signed distance to the rounded rectangle, negative inside. For half size 50 by 20 and radius
// 8, the point (50, 0) gives q = (8, -12), d = 0 and half alpha. The feather is at least one pixel
// wide, which smooths hard corners too.
const char* const kUiFs = R"(
in vec2 vUv;
flat in vec4 vColor;
in vec2 vLocal;
flat in vec4 vShape;   // half width, half height, corner radius, feather; all 0 inside the shape
uniform sampler2D uTex;
out vec4 oColor;
void main() {
#ifdef TEXTURED
    vec4 c = vColor * texture(uTex, vUv);
#else
    vec4 c = vColor;
#endif
#ifndef PLAIN
    if (vShape.z > 0.0 || vShape.w > 0.0) {
        vec2 q = abs(vLocal) - vShape.xy + vShape.z;
        float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vShape.z;
        c.a *= clamp(0.5 - d / max(vShape.w, 1.0), 0.0, 1.0);
    }
#endif
    oColor = c;
}
)";

} // namespace glsl

namespace {

#ifdef __EMSCRIPTEN__
// WebGL 2 compiles GLSL ES 3.00: the same programs under its version line, with the default
// precisions desktop GLSL does not need (high: positions and fog span kilometres).
std::string forContext(const std::string& source) {
    const std::string desktop = "#version 330 core\n";
    // rfind from position 0 tests only the prefix; text that starts otherwise is returned
    // unchanged.
    if (source.rfind(desktop, 0) != 0) return source;
    // The version has to stay the first line, so the precisions go between it and the rest, ahead
    // of code that uses them.
    return "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2D;\n" +
           source.substr(desktop.size());
}
#else
const std::string& forContext(const std::string& source) {
    return source;
}
#endif

// Returns a shader the caller must delete, or 0 with the log in error, which may be null.
GLuint compileShader(GLenum type, const std::string& glsl, std::string* error) {
    GLuint s = glCreateShader(type);
    // The reference works for both forms of forContext: it extends the life of a returned
    // temporary, or simply names the argument. src points into it, so it must outlive
    // glShaderSource.
    const std::string& source = forContext(glsl);
    const char* src = source.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // A longer log is cut to fit; the zero fill leaves an empty string if GL writes nothing.
        char buf[2048] = {};
        glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
        if (error) *error = std::string("shader compile failed: ") + buf;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

} // namespace

// Returns a program the caller owns, or 0. error is written only on failure and names the first
// step that failed.
GLuint linkProgram(const std::string& vs, const std::string& fs, std::string* error) {
    GLuint v = compileShader(GL_VERTEX_SHADER, vs, error);
    if (!v) return 0;
    GLuint f = compileShader(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Deleting an attached shader only marks it: GL frees it together with the program, so the
    // caller has a single object to manage.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    // Mismatches between the stages surface here, such as a fragment input the vertex shader does
    // not write, even though both compiled.
    if (!ok) {
        char buf[2048] = {};
        glGetProgramInfoLog(p, sizeof buf, nullptr, buf);
        if (error) *error = std::string("shader link failed: ") + buf;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

} // namespace engine::platform::detail
