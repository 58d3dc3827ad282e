#include "view/GlFunctions.h"

namespace kw {

// A function pointer and an object pointer have the same size on every platform that
// offers OpenGL; the lookups hand out the one as the other.
#define KW_GL_LOAD(type, name)                                                                               \
    gl.name = reinterpret_cast<type>(lookup("gl" #name));                                                    \
    if (!gl.name && missing.empty()) missing = "gl" #name;

std::string loadGlFunctions(GlFunctions &gl, const GlProcLookup &lookup) {
    std::string missing;
    KW_GL_FUNCTIONS(KW_GL_LOAD)
    return missing;
}

std::string loadGlFunctions(GlFrameFunctions &gl, const GlProcLookup &lookup) {
    std::string missing;
    KW_GL_FRAME_FUNCTIONS(KW_GL_LOAD)
    return missing;
}

#undef KW_GL_LOAD

} // namespace kw
