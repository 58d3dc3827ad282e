// The OpenGL 3.3 core / OpenGL ES 3.0 functions the view layer draws with, as pointers that
// the window's toolkit hands in: the layer links no OpenGL library and knows no context. A
// toolkit fills them from its own lookup (Qt: QOpenGLContext::getProcAddress; Windows:
// wglGetProcAddress, with GetProcAddress on opengl32.dll for the OpenGL 1.1 entry points,
// which wglGetProcAddress does not hand out).
#pragma once

#include <GL/glcorearb.h>

#include <functional>
#include <string>

namespace kw {

// Every function the renderer calls: type and name without the "gl" prefix.
#define KW_GL_FUNCTIONS(X)                                                                                   \
    X(PFNGLCLEARCOLORPROC, ClearColor)                                                                       \
    X(PFNGLCLEARPROC, Clear)                                                                                 \
    X(PFNGLENABLEPROC, Enable)                                                                               \
    X(PFNGLDISABLEPROC, Disable)                                                                             \
    X(PFNGLDEPTHFUNCPROC, DepthFunc)                                                                         \
    X(PFNGLPOLYGONOFFSETPROC, PolygonOffset)                                                                 \
    X(PFNGLBLENDFUNCPROC, BlendFunc)                                                                         \
    X(PFNGLDRAWARRAYSPROC, DrawArrays)                                                                       \
    X(PFNGLCREATESHADERPROC, CreateShader)                                                                   \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                                                                   \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                                                                 \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                                                                     \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                                                           \
    X(PFNGLDELETESHADERPROC, DeleteShader)                                                                   \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                                                 \
    X(PFNGLATTACHSHADERPROC, AttachShader)                                                                   \
    X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation)                                                       \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                                                                     \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                                                   \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                                                         \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                                                 \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                                                                       \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                                                       \
    X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                                                           \
    X(PFNGLUNIFORM4FPROC, Uniform4f)                                                                         \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                                                                       \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                                                 \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                                                                       \
    X(PFNGLBUFFERDATAPROC, BufferData)                                                                       \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                                                             \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                                                       \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                                             \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                                             \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)

struct GlFunctions {
#define KW_GL_MEMBER(type, name) type name = nullptr;
    KW_GL_FUNCTIONS(KW_GL_MEMBER)
#undef KW_GL_MEMBER
};

// What a window without a framebuffer of its own needs besides: a framebuffer object to draw
// into and the read-back of its pixels, to copy them onto the screen itself.
#define KW_GL_FRAME_FUNCTIONS(X)                                                                             \
    X(PFNGLGETINTEGERVPROC, GetIntegerv)                                                                     \
    X(PFNGLVIEWPORTPROC, Viewport)                                                                           \
    X(PFNGLREADPIXELSPROC, ReadPixels)                                                                       \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                                                                     \
    X(PFNGLFINISHPROC, Finish)                                                                               \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                                                             \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                                                       \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                                                             \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)                                             \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                                               \
    X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                                                           \
    X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)                                                     \
    X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                                                           \
    X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)

struct GlFrameFunctions {
#define KW_GL_MEMBER(type, name) type name = nullptr;
    KW_GL_FRAME_FUNCTIONS(KW_GL_MEMBER)
#undef KW_GL_MEMBER
};

// Looks up one function by its full name ("glDrawArrays"); null when there is none.
using GlProcLookup = std::function<void *(const char *name)>;

// Every function through `lookup`. Empty when all were found, else the name of the first
// that is missing.
std::string loadGlFunctions(GlFunctions &gl, const GlProcLookup &lookup);
std::string loadGlFunctions(GlFrameFunctions &gl, const GlProcLookup &lookup);

} // namespace kw
