/* gl_floor: the memory any program pays for a window drawn with OpenGL on this machine's
 * driver, the floor the game's own memory is measured against. A 1280x720 SDL2 window with
 * an OpenGL 3.3 core context (as the game asks for), one shader program, a triangle drawn
 * over a cleared frame and presented, for SECONDS seconds. Built and run by
 * bench/memory_floor.sh; its peak RSS is read from outside, as the game's is.
 *
 *   gl_floor [SECONDS]        (default 10) */
#include <SDL.h>
#include <SDL_opengl.h>

#include <stdio.h>
#include <stdlib.h>

/* Opens a window with an OpenGL context, looks up the GL calls at run time, builds one program,
   then draws and presents frames until the time is up. The typedefs give the looked-up addresses
   their signatures; Shader serves compile, link and use alike, as each takes one object name and
   returns nothing. The vertex array and program bound before the loop stay bound for every frame. */
typedef GLuint(APIENTRY* CreateShader)(GLenum);
typedef void(APIENTRY* ShaderSource)(GLuint, GLsizei, const char* const*, const GLint*);
typedef void(APIENTRY* Shader)(GLuint);
typedef GLuint(APIENTRY* CreateProgram)(void);
typedef void(APIENTRY* AttachShader)(GLuint, GLuint);
typedef void(APIENTRY* GenArrays)(GLsizei, GLuint*);
typedef void(APIENTRY* BindArray)(GLuint);
typedef void(APIENTRY* ClearColor)(GLfloat, GLfloat, GLfloat, GLfloat);
typedef void(APIENTRY* Clear)(GLbitfield);
typedef void(APIENTRY* DrawArrays)(GLenum, GLint, GLsizei);

int main(int argc, char** argv) {
    /* Text that is not a number gives 0 from atof, and the loop then draws no frame. */
    double seconds = argc > 1 ? atof(argv[1]) : 10.0;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "gl_floor: %s\n", SDL_GetError());
        return 1;
    }
    /* These must be set before the window is created, because SDL reads them when it makes the
       window and the context. */
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* window = SDL_CreateWindow("gl_floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280,
                                          720, SDL_WINDOW_OPENGL);
    /* A failed window leaves the context NULL too, so the one check below covers both failures. */
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : NULL;
    if (!context) {
        fprintf(stderr, "gl_floor: %s\n", SDL_GetError());
        return 1;
    }
    /* Interval 0 asks for swaps that do not wait for the display's refresh. */
    SDL_GL_SetSwapInterval(0);
    CreateShader createShader = (CreateShader)SDL_GL_GetProcAddress("glCreateShader");
    ShaderSource shaderSource = (ShaderSource)SDL_GL_GetProcAddress("glShaderSource");
    Shader compileShader = (Shader)SDL_GL_GetProcAddress("glCompileShader");
    CreateProgram createProgram = (CreateProgram)SDL_GL_GetProcAddress("glCreateProgram");
    AttachShader attachShader = (AttachShader)SDL_GL_GetProcAddress("glAttachShader");
    Shader linkProgram = (Shader)SDL_GL_GetProcAddress("glLinkProgram");
    Shader useProgram = (Shader)SDL_GL_GetProcAddress("glUseProgram");
    GenArrays genVertexArrays = (GenArrays)SDL_GL_GetProcAddress("glGenVertexArrays");
    BindArray bindVertexArray = (BindArray)SDL_GL_GetProcAddress("glBindVertexArray");
    ClearColor clearColor = (ClearColor)SDL_GL_GetProcAddress("glClearColor");
    Clear clear = (Clear)SDL_GL_GetProcAddress("glClear");
    DrawArrays drawArrays = (DrawArrays)SDL_GL_GetProcAddress("glDrawArrays");
    /* The corners come from gl_VertexID, so no vertex buffer is needed: 0, 1 and 2 give (-1,-1),
       (1,-1) and (-1,1), scaled to 0.8 of that. */
    const char* vs =
        "#version 330 core\n"
        "void main() { vec2 p = vec2(gl_VertexID == 1 ? 1.0 : -1.0, gl_VertexID == 2 ? 1.0 : -1.0);"
        " gl_Position = vec4(p * 0.8, 0.0, 1.0); }\n";
    const char* fs = "#version 330 core\nout vec4 c; void main() { c = vec4(0.9, 0.5, 0.2, 1.0); }\n";
    GLuint program = createProgram();
    GLuint v = createShader(GL_VERTEX_SHADER), f = createShader(GL_FRAGMENT_SHADER);
    shaderSource(v, 1, &vs, NULL);
    shaderSource(f, 1, &fs, NULL);
    compileShader(v);
    compileShader(f);
    attachShader(program, v);
    attachShader(program, f);
    linkProgram(program);
    /* A core profile does not draw without a bound vertex array, so an empty one is bound although
       the shader reads no attributes. */
    GLuint vao = 0;
    genVertexArrays(1, &vao);
    bindVertexArray(vao);
    useProgram(program);
    Uint64 start = SDL_GetPerformanceCounter(), hz = SDL_GetPerformanceFrequency();
    long frames = 0;
    while ((double)(SDL_GetPerformanceCounter() - start) / (double)hz < seconds) {
        SDL_Event e;
        /* Events are drained and dropped, so a request to close the window does not end the run;
           only the time does. */
        while (SDL_PollEvent(&e)) {
        }
        clearColor(0.2f, 0.4f, 0.8f, 1.0f);
        clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawArrays(GL_TRIANGLES, 0, 3);
        SDL_GL_SwapWindow(window);
        ++frames;
    }
    /* The seconds printed are those asked for, not measured. */
    printf("gl_floor: %ld frames in %.1f s\n", frames, seconds);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
