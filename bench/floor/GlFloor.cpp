// The least an OpenGL program pays before its first frame on this machine's driver: SDL's video,
// an 800x600 window with a 3.3 core context, one program compiled and linked, one triangle drawn
// and presented. bench/startup-cost measures it beside the game as the floor the game cannot go
// below. Exits 0 once the frame is presented, 1 (with the reason on stderr) when any step fails.
#include <cstdio>

#include <SDL.h>
#include <SDL_opengl.h>

namespace {

using CreateShaderProc = GLuint(APIENTRY*)(GLenum);
using ShaderSourceProc = void(APIENTRY*)(GLuint, GLsizei, const GLchar* const*, const GLint*);
using CompileShaderProc = void(APIENTRY*)(GLuint);
using GetShaderivProc = void(APIENTRY*)(GLuint, GLenum, GLint*);
using CreateProgramProc = GLuint(APIENTRY*)();
using AttachShaderProc = void(APIENTRY*)(GLuint, GLuint);
using LinkProgramProc = void(APIENTRY*)(GLuint);
using GetProgramivProc = void(APIENTRY*)(GLuint, GLenum, GLint*);
using UseProgramProc = void(APIENTRY*)(GLuint);
using GenVertexArraysProc = void(APIENTRY*)(GLsizei, GLuint*);
using BindVertexArrayProc = void(APIENTRY*)(GLuint);
using ClearColorProc = void(APIENTRY*)(GLfloat, GLfloat, GLfloat, GLfloat);
using ClearProc = void(APIENTRY*)(GLbitfield);
using DrawArraysProc = void(APIENTRY*)(GLenum, GLint, GLsizei);
using FinishProc = void(APIENTRY*)();

// The cast turns SDL's untyped pointer into the function type the caller names, and nothing checks
// that the two agree. T must therefore match the real signature and calling convention of the
// named function. A lookup that fails comes back null and is passed on as it is; main tests all
// the pointers together.
template <typename T>
T Load(const char* name) {
    return reinterpret_cast<T>(SDL_GL_GetProcAddress(name));
}

// The triangle's corners come from the vertex index, so the frame needs no buffer.
const char* const kVertex =
    "#version 330 core\n"
    "void main() {\n"
    "    vec2 p = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 2.0 - 1.0;\n"
    "    gl_Position = vec4(p, 0.0, 1.0);\n"
    "}\n";
// A constant colour with no inputs or uniforms, so the program needs nothing set between linking
// and drawing.
const char* const kFragment =
    "#version 330 core\n"
    "out vec4 color;\n"
    "void main() { color = vec4(0.2, 0.4, 0.8, 1.0); }\n";

// Returns the exit code 1 itself, so main can report a step and leave in one statement.
int Fail(const char* what) {
    std::fprintf(stderr, "startup-floor: %s failed: %s\n", what, SDL_GetError());
    return 1;
}

}  // namespace

int main() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return Fail("SDL_Init");
    // The context attributes must be set before the window and context are created, since SDL
    // reads them then; set later they would not affect this context.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 800, 600,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (!window) return Fail("SDL_CreateWindow");
    // SDL also makes the new context current on this thread, which the lookups and every GL call
    // below depend on.
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) return Fail("SDL_GL_CreateContext");
    auto createShader = Load<CreateShaderProc>("glCreateShader");
    auto shaderSource = Load<ShaderSourceProc>("glShaderSource");
    auto compileShader = Load<CompileShaderProc>("glCompileShader");
    auto getShaderiv = Load<GetShaderivProc>("glGetShaderiv");
    auto createProgram = Load<CreateProgramProc>("glCreateProgram");
    auto attachShader = Load<AttachShaderProc>("glAttachShader");
    auto linkProgram = Load<LinkProgramProc>("glLinkProgram");
    auto getProgramiv = Load<GetProgramivProc>("glGetProgramiv");
    auto useProgram = Load<UseProgramProc>("glUseProgram");
    auto genVertexArrays = Load<GenVertexArraysProc>("glGenVertexArrays");
    auto bindVertexArray = Load<BindVertexArrayProc>("glBindVertexArray");
    auto clearColor = Load<ClearColorProc>("glClearColor");
    auto clear = Load<ClearProc>("glClear");
    auto drawArrays = Load<DrawArraysProc>("glDrawArrays");
    auto finish = Load<FinishProc>("glFinish");
    // Checked before the first call through any of them, as calling a null pointer would crash
    // instead of giving exit code 1.
    if (!createShader || !shaderSource || !compileShader || !getShaderiv || !createProgram || !attachShader ||
        !linkProgram || !getProgramiv || !useProgram || !genVertexArrays || !bindVertexArray || !clearColor ||
        !clear || !drawArrays || !finish) {
        return Fail("SDL_GL_GetProcAddress");
    }
    GLuint program = createProgram();
    const char* const sources[] = {kVertex, kFragment};
    const GLenum kinds[] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    for (int i = 0; i < 2; ++i) {
        GLuint shader = createShader(kinds[i]);
        // The null length array tells GL that the source is a null-terminated string.
        shaderSource(shader, 1, &sources[i], nullptr);
        compileShader(shader);
        // Starts as a failure, so a query that writes nothing is not taken for a successful
        // compile.
        GLint ok = GL_FALSE;
        getShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (ok != GL_TRUE) return Fail(i == 0 ? "compiling the vertex shader" : "compiling the fragment shader");
        attachShader(program, shader);
    }
    // Both shaders have to be attached by now, because linking joins what is attached at this
    // moment.
    linkProgram(program);
    GLint linked = GL_FALSE;
    getProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) return Fail("glLinkProgram");
    // A core profile refuses to draw without a bound vertex array object, even though this one
    // stays empty and the shader reads no attributes.
    GLuint vertexArray = 0;
    genVertexArrays(1, &vertexArray);
    bindVertexArray(vertexArray);
    useProgram(program);
    clearColor(0.0f, 0.0f, 0.0f, 1.0f);
    clear(GL_COLOR_BUFFER_BIT);
    // Three vertices of a strip make one triangle. Indices 0, 1 and 2 give (0,0), (1,0) and (0,1),
    // which the shader scales to (-1,-1), (1,-1) and (-1,1): the lower left half of the window.
    drawArrays(GL_TRIANGLE_STRIP, 0, 3);
    SDL_GL_SwapWindow(window);
    // Blocks until the GL commands issued so far have completed, so their work falls within the
    // run and is not left queued at teardown.
    finish();
    // Torn down in reverse order of creation: the context belongs to the window, and both need
    // SDL's video still running.
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
