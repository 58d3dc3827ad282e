/*
 * Turns an uploaded Scene3D into OpenGL draw calls. create() compiles two small programs, one for
 * coloured triangles and one for lines of a single colour, and ties a vertex array to each of two
 * buffers; upload() fills those buffers and notes the vertex counts. pieces() turns the counts
 * into an ordered list of draw ranges, from which draw() and drawPiece() both work, so a frame
 * drawn whole and one drawn bit by bit follow the same order through drawPieces(). create() has to
 * succeed before upload() or drawing a piece, since both go through the function table it keeps.
 */
#include "view/SceneRenderer.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace kw {
namespace {

// The shader bodies carry no #version line: buildProgram() puts one in front, so that the same
// text serves desktop OpenGL and OpenGL ES.
const char *const kSurfaceVertex = R"(
in vec3 position;
in vec3 colour;
uniform mat4 mvp;
out vec3 vColour;
void main() {
    vColour = colour;
    gl_Position = mvp * vec4(position, 1.0);
}
)";
const char *const kSurfaceFragment = R"(
in vec3 vColour;
out vec4 fragColour;
void main() {
    fragColour = vec4(vColour, 1.0);
}
)";
const char *const kLineVertex = R"(
in vec3 position;
uniform mat4 mvp;
void main() {
    gl_Position = mvp * vec4(position, 1.0);
}
)";
// The uniform's alpha reaches the output unchanged, and the blending of the rows depends on it.
const char *const kLineFragment = R"(
uniform vec4 colour;
out vec4 fragColour;
void main() {
    fragColour = colour;
}
)";

// buildProgram() binds these numbers to the shaders' input names and create() describes the
// buffers by them, so neither has to ask a linked program for its locations.
constexpr GLuint kPositionAttribute = 0;
constexpr GLuint kColourAttribute = 1;

std::string infoLog(const GlFunctions &gl, GLuint object, bool program) {
    GLint length = 0;
    (program ? gl.GetProgramiv : gl.GetShaderiv)(object, GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the closing null character, so 1 means an empty log.
    if (length <= 1) return {};
    std::vector<GLchar> text(static_cast<std::size_t>(length));
    (program ? gl.GetProgramInfoLog : gl.GetShaderInfoLog)(object, length, nullptr, text.data());
    std::string s(text.data());
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\r'))
        s.pop_back();
    return s;
}

} // namespace

unsigned SceneRenderer::buildProgram(const char *vertex, const char *fragment, bool gles,
                                     std::string &log) const {
    const GlFunctions &gl = *gl_;
    // GLSL wants #version before anything else, hence the header as the first of the two source
    // strings. ES has no default float precision in fragment shaders, so its header sets one.
    const char *header = gles ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n";
    const GLuint program = gl.CreateProgram();
    bool compiled = true;
    // The second stage is compiled even when the first has failed, so that `log` gathers the words
    // of both.
    for (const auto &[type, body] :
         {std::pair{GL_VERTEX_SHADER, vertex}, std::pair{GL_FRAGMENT_SHADER, fragment}}) {
        const GLuint shader = gl.CreateShader(type);
        const GLchar *parts[] = {header, body};
        gl.ShaderSource(shader, 2, parts, nullptr);
        gl.CompileShader(shader);
        GLint ok = GL_FALSE;
        gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (ok != GL_TRUE) {
            compiled = false;
            const std::string words = infoLog(gl, shader, false);
            log += (log.empty() || words.empty() ? "" : "\n") + words;
        }
        gl.AttachShader(program, shader);
        // Only marks the shader for deletion: it stays alive while attached to the program.
        gl.DeleteShader(shader); // freed with the program
    }
    // Attribute locations take effect at the next link, so they are bound before it. The line
    // program has no input called "colour" (there it is a uniform), and binding an unused name
    // does no harm.
    gl.BindAttribLocation(program, kPositionAttribute, "position");
    gl.BindAttribLocation(program, kColourAttribute, "colour");
    if (compiled) gl.LinkProgram(program);
    GLint linked = GL_FALSE;
    if (compiled) gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == GL_TRUE) return program;
    // Replaces whatever `log` held, whereas compile errors are appended to it.
    if (compiled) log = infoLog(gl, program, true);
    gl.DeleteProgram(program);
    return 0;
}

bool SceneRenderer::create(const GlFunctions &gl, bool gles, std::string &log) {
    // Lets create() be called again: the old objects are deleted through the old function table
    // before the new one is taken.
    release();
    // Only the address is kept, so `gl` must outlive this renderer or its next release().
    gl_ = &gl;
    surfaceProgram_ = buildProgram(kSurfaceVertex, kSurfaceFragment, gles, log);
    if (surfaceProgram_ != 0) lineProgram_ = buildProgram(kLineVertex, kLineFragment, gles, log);
    if (surfaceProgram_ == 0 || lineProgram_ == 0) {
        release();
        return false;
    }
    surfaceMvp_ = gl.GetUniformLocation(surfaceProgram_, "mvp");
    lineMvp_ = gl.GetUniformLocation(lineProgram_, "mvp");
    lineColour_ = gl.GetUniformLocation(lineProgram_, "colour");
    gl.GenVertexArrays(1, &surfaceVao_);
    gl.GenVertexArrays(1, &lineVao_);
    gl.GenBuffers(1, &surfaceBuffer_);
    gl.GenBuffers(1, &lineBuffer_);

    gl.BindVertexArray(surfaceVao_);
    // VertexAttribPointer records the buffer bound at that moment in the vertex array, so the
    // buffer is bound first. upload() later replaces the contents under the same buffer name,
    // which leaves this layout valid.
    gl.BindBuffer(GL_ARRAY_BUFFER, surfaceBuffer_);
    gl.EnableVertexAttribArray(kPositionAttribute);
    gl.EnableVertexAttribArray(kColourAttribute);
    gl.VertexAttribPointer(kPositionAttribute, 3, GL_FLOAT, GL_FALSE, sizeof(SceneVertex), nullptr);
    gl.VertexAttribPointer(kColourAttribute, 3, GL_FLOAT, GL_FALSE, sizeof(SceneVertex),
                           reinterpret_cast<const void *>(offsetof(SceneVertex, r)));
    gl.BindVertexArray(0);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);

    gl.BindVertexArray(lineVao_);
    gl.BindBuffer(GL_ARRAY_BUFFER, lineBuffer_);
    gl.EnableVertexAttribArray(kPositionAttribute);
    gl.VertexAttribPointer(kPositionAttribute, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
    gl.BindVertexArray(0);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

void SceneRenderer::release() {
    // A null gl_ means nothing was made. The reset at the end makes it null again, so a second
    // call does nothing, and ready() turns false after a failed create().
    if (!gl_) return;
    const GlFunctions &gl = *gl_;
    for (GLuint *vao : {&surfaceVao_, &lineVao_})
        if (*vao != 0) gl.DeleteVertexArrays(1, vao);
    for (GLuint *buffer : {&surfaceBuffer_, &lineBuffer_})
        if (*buffer != 0) gl.DeleteBuffers(1, buffer);
    for (GLuint program : {surfaceProgram_, lineProgram_})
        if (program != 0) gl.DeleteProgram(program);
    *this = SceneRenderer();
}

void SceneRenderer::upload(const Scene3D &scene) {
    const GlFunctions &gl = *gl_;
    // Drawn often, replaced with every new picture.
    gl.BindBuffer(GL_ARRAY_BUFFER, surfaceBuffer_);
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scene.surface.size() * sizeof(SceneVertex)),
                  scene.surface.data(), GL_DYNAMIC_DRAW);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    // The rows and the connectors share the line buffer: the connectors after the rows.
    std::vector<float> joined;
    // Without connectors the rows are uploaded straight from the scene, with no copy.
    const std::vector<float> *lines = &scene.rowLines;
    if (!scene.connectorLines.empty()) {
        joined.reserve(scene.rowLines.size() + scene.connectorLines.size());
        joined = scene.rowLines;
        joined.insert(joined.end(), scene.connectorLines.begin(), scene.connectorLines.end());
        lines = &joined;
    }
    gl.BindBuffer(GL_ARRAY_BUFFER, lineBuffer_);
    // BufferData copies, so neither `scene` nor `joined` is needed afterwards.
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(lines->size() * sizeof(float)), lines->data(),
                  GL_DYNAMIC_DRAW);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    surfaceVertices_ = static_cast<int>(scene.surface.size());
    warningFirst_ = static_cast<int>(scene.firstWarningVertex);
    // Three floats make a vertex: 12 floats of rows and 6 of connectors give 4 and 2 vertices, and
    // the connectors start at vertex 4 of the buffer.
    lineVertices_ = static_cast<int>(scene.rowLines.size() / 3);
    connectorVertices_ = static_cast<int>(scene.connectorLines.size() / 3);
}

// The parts of the frame in draw order, each cut into pieces of at most `maxVertices`
// vertices (whole triangles and lines, as maxVertices is a multiple of 6). Without a scene,
// one empty piece: the clear.
std::vector<SceneRenderer::Piece> SceneRenderer::pieces(bool withScene, int maxVertices) const {
    // With maxVertices 48000 and 100002 up-facing vertices, the surfaces become pieces of 48000,
    // 48000 and 4002. A part with no vertices adds no piece, and a scene without surface vertices
    // gives only the clear, even if it has lines.
    std::vector<Piece> out;
    if (withScene && surfaceVertices_ > 0) {
        const Piece parts[] = {{Part::Surfaces, 0, warningFirst_},
                               {Part::Rows, 0, lineVertices_},
                               {Part::Connectors, lineVertices_, connectorVertices_},
                               {Part::Folds, warningFirst_, surfaceVertices_ - warningFirst_}};
        for (const Piece &p : parts)
            for (int done = 0; done < p.count; done += maxVertices)
                out.push_back({p.part, p.first + done, std::min(maxVertices, p.count - done)});
    }
    if (out.empty()) out.push_back({Part::Surfaces, 0, 0});
    return out;
}

int SceneRenderer::pieceCount(bool withScene, int maxVertices) const {
    return static_cast<int>(pieces(withScene, maxVertices).size());
}

void SceneRenderer::drawPiece(int piece, const Mat4 &viewProjection, bool withScene, int maxVertices,
                              const Palette &palette) const {
    // The list is made anew for each call, so a piece number holds only while `withScene`,
    // `maxVertices` and the uploaded scene stay the same as for pieceCount().
    const std::vector<Piece> all = pieces(withScene, maxVertices);
    const auto i = static_cast<std::size_t>(piece);
    if (piece < 0 || i >= all.size()) return;
    drawPieces(all, i, i + 1, viewProjection, palette);
}

void SceneRenderer::draw(const Mat4 &viewProjection, bool withScene, const Palette &palette) const {
    // Each part whole: one draw call a part.
    const std::vector<Piece> all =
        pieces(withScene, std::max({surfaceVertices_, lineVertices_, connectorVertices_, 1}));
    drawPieces(all, 0, all.size(), viewProjection, palette);
}

// Surfaces set back a little, so that the row lines on them win the depth test (by depth
// steps only: an offset that grows with a triangle's slope throws the long thin triangles of
// a fine arc far back, and the verge beside them shows through the road); the rows over
// them, blended; the connectors over the road and the rows, opaque (they lie a little above
// the surface and win the depth test there); the folds last and pulled forwards, so that
// they show over whatever lies in their plane, from either side. Every piece sets the state
// its part needs, so that any run of pieces draws as the whole frame would.
void SceneRenderer::drawPieces(const std::vector<Piece> &pieces, std::size_t from, std::size_t to,
                               const Mat4 &viewProjection, const Palette &palette) const {
    const GlFunctions &gl = *gl_;
    if (from == 0) {
        const SceneColour bg = sceneColour(palette.background);
        gl.ClearColor(bg.r, bg.g, bg.b, 1.0f);
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // The empty piece only ever stands alone in its list, so looking at the first is enough. No
    // state has been switched on yet that would need undoing.
    if (pieces[from].count == 0) return;
    const glm::mat4 mvp(viewProjection);
    gl.Enable(GL_DEPTH_TEST);
    // At equal depth the later draw wins, which suits the order of the parts.
    gl.DepthFunc(GL_LEQUAL);
    for (std::size_t i = from; i < to; ++i) {
        const Piece &p = pieces[i];
        switch (p.part) {
        case Part::Surfaces:
        case Part::Folds:
            gl.Enable(GL_POLYGON_OFFSET_FILL);
            // A positive offset moves away from the viewer. For parts in one plane, the surfaces
            // end up 4 steps behind the lines, which get no offset, and the folds 4 steps in front
            // of them.
            gl.PolygonOffset(0.0f, p.part == Part::Surfaces ? kSurfaceDepthSteps : -kSurfaceDepthSteps);
            gl.UseProgram(surfaceProgram_);
            gl.UniformMatrix4fv(surfaceMvp_, 1, GL_FALSE, glm::value_ptr(mvp));
            gl.BindVertexArray(surfaceVao_);
            gl.DrawArrays(GL_TRIANGLES, p.first, p.count);
            break;
        case Part::Rows:
        case Part::Connectors: {
            const bool rows = p.part == Part::Rows;
            gl.Disable(GL_POLYGON_OFFSET_FILL);
            if (rows) {
                // With alpha 0.35 a row line mixes 35 percent outline colour with 65 percent of
                // what is already there, so the surfaces must have been drawn before. Blending
                // goes off again after the rows, as the connectors and folds are opaque.
                gl.Enable(GL_BLEND);
                gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            }
            gl.UseProgram(lineProgram_);
            gl.UniformMatrix4fv(lineMvp_, 1, GL_FALSE, glm::value_ptr(mvp));
            const SceneColour c = sceneColour(rows ? palette.outline : palette.connector);
            gl.Uniform4f(lineColour_, c.r, c.g, c.b, rows ? kRowLineAlpha : 1.0f);
            gl.BindVertexArray(lineVao_);
            gl.DrawArrays(GL_LINES, p.first, p.count);
            if (rows) gl.Disable(GL_BLEND);
            break;
        }
        }
    }
    // Switches off what the loop left on, so that later drawing in this context does not inherit
    // it; the depth function stays at GL_LEQUAL.
    gl.Disable(GL_POLYGON_OFFSET_FILL);
    gl.Disable(GL_DEPTH_TEST);
    gl.BindVertexArray(0);
    gl.UseProgram(0);
}

} // namespace kw
