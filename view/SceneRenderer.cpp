/*
 * Draws a Scene3D with OpenGL from two vertex buffers, one for triangles and one for lines, each
 * with its own program and vertex array. create must succeed before upload or draw, since both go
 * through the function table it stores; upload copies the scene into the buffers and notes the
 * vertex counts, and draw uses those counts to pick ranges. The order within draw matters:
 * surface, then blended rows, then connectors, then folds, with depth offsets deciding who wins in
 * a shared plane. The calls need the OpenGL context in which the objects were made to be current.
 */
#include "view/SceneRenderer.h"

#include <glm/gtc/type_ptr.hpp>

#include <cstddef>
#include <vector>

namespace kw {
namespace {

// The shader texts carry no version line, because buildProgram puts one in front that fits the
// context. The input names must match those it binds.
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
// Light is already in the vertex colours, so no normals or lamps are needed here.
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
// The alpha comes from the uniform, so one program serves both the translucent rows and the opaque
// connectors.
const char *const kLineFragment = R"(
uniform vec4 colour;
out vec4 fragColour;
void main() {
    fragColour = colour;
}
)";

// Fixed locations, bound before linking, let create set up the vertex arrays without asking each
// program where its inputs are.
constexpr GLuint kPositionAttribute = 0;
constexpr GLuint kColourAttribute = 1;

// Programs and shaders have separate query functions with the same signatures, so the flag picks
// the pair to call.
std::string infoLog(const GlFunctions &gl, GLuint object, bool program) {
    GLint length = 0;
    (program ? gl.GetProgramiv : gl.GetShaderiv)(object, GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the closing zero, so 1 means an empty log.
    if (length <= 1) return {};
    std::vector<GLchar> text(static_cast<std::size_t>(length));
    (program ? gl.GetProgramInfoLog : gl.GetShaderInfoLog)(object, length, nullptr, text.data());
    std::string s(text.data());
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\r'))
        s.pop_back();
    return s;
}

} // namespace

// Returns the linked program, or 0 with the driver's messages in log. On failure nothing is left
// behind: the program is deleted, and its attached shaders go with it.
unsigned SceneRenderer::buildProgram(const char *vertex, const char *fragment, bool gles,
                                     std::string &log) const {
    const GlFunctions &gl = *gl_;
    // The version line has to come first in the source, so the header is passed as the first of
    // two strings. OpenGL ES has no default float precision in fragment shaders, hence the extra
    // line.
    const char *header = gles ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n";
    const GLuint program = gl.CreateProgram();
    bool compiled = true;
    for (const auto &[type, body] :
         {std::pair{GL_VERTEX_SHADER, vertex}, std::pair{GL_FRAGMENT_SHADER, fragment}}) {
        const GLuint shader = gl.CreateShader(type);
        const GLchar *parts[] = {header, body};
        gl.ShaderSource(shader, 2, parts, nullptr);
        gl.CompileShader(shader);
        GLint ok = GL_FALSE;
        gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (ok != GL_TRUE) {
            // The loop goes on after a failure, so the log can hold the messages of both shaders.
            compiled = false;
            const std::string words = infoLog(gl, shader, false);
            // The line break is added only between two texts that both have words.
            log += (log.empty() || words.empty() ? "" : "\n") + words;
        }
        gl.AttachShader(program, shader);
        gl.DeleteShader(shader); // freed with the program
    }
    // Locations take effect at the next link, so they are set before it. The line program has no
    // colour input; binding an unused name is allowed.
    gl.BindAttribLocation(program, kPositionAttribute, "position");
    gl.BindAttribLocation(program, kColourAttribute, "colour");
    if (compiled) gl.LinkProgram(program);
    GLint linked = GL_FALSE;
    if (compiled) gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == GL_TRUE) return program;
    // Reached when both shaders compiled but linking failed; the link messages replace what log
    // held.
    if (compiled) log = infoLog(gl, program, true);
    gl.DeleteProgram(program);
    return 0;
}

bool SceneRenderer::create(const GlFunctions &gl, bool gles, std::string &log) {
    // Frees what an earlier create made, so calling it again does not leak. It comes before gl_ is
    // set because it resets the whole object.
    release();
    // Only the address is kept, so the function table must outlive its use here.
    gl_ = &gl;
    surfaceProgram_ = buildProgram(kSurfaceVertex, kSurfaceFragment, gles, log);
    // Skipped when the surface program failed, so the log stays about the first failure.
    if (surfaceProgram_ != 0) lineProgram_ = buildProgram(kLineVertex, kLineFragment, gles, log);
    if (surfaceProgram_ == 0 || lineProgram_ == 0) {
        // Also deletes the surface program when only the line program failed.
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

    // The vertex array remembers the buffer bound at the time of each VertexAttribPointer call, so
    // the buffer is bound first. The buffers are still empty; upload fills them later without
    // touching this setup.
    gl.BindVertexArray(surfaceVao_);
    gl.BindBuffer(GL_ARRAY_BUFFER, surfaceBuffer_);
    gl.EnableVertexAttribArray(kPositionAttribute);
    gl.EnableVertexAttribArray(kColourAttribute);
    gl.VertexAttribPointer(kPositionAttribute, 3, GL_FLOAT, GL_FALSE, sizeof(SceneVertex), nullptr);
    // Position and colour are interleaved: six floats, 24 bytes per vertex, with the colour
    // starting at byte 12.
    gl.VertexAttribPointer(kColourAttribute, 3, GL_FLOAT, GL_FALSE, sizeof(SceneVertex),
                           reinterpret_cast<const void *>(offsetof(SceneVertex, r)));
    gl.BindVertexArray(0);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);

    gl.BindVertexArray(lineVao_);
    gl.BindBuffer(GL_ARRAY_BUFFER, lineBuffer_);
    gl.EnableVertexAttribArray(kPositionAttribute);
    // Points are packed as three floats, 12 bytes apart, matching the flat lists in Scene3D.
    gl.VertexAttribPointer(kPositionAttribute, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
    gl.BindVertexArray(0);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

void SceneRenderer::release() {
    // Without a function table nothing was created, so there is nothing to delete.
    if (!gl_) return;
    const GlFunctions &gl = *gl_;
    for (GLuint *vao : {&surfaceVao_, &lineVao_})
        if (*vao != 0) gl.DeleteVertexArrays(1, vao);
    for (GLuint *buffer : {&surfaceBuffer_, &lineBuffer_})
        if (*buffer != 0) gl.DeleteBuffers(1, buffer);
    // After the deletions the object is replaced by a new one, so no deleted name stays in use.
    for (GLuint program : {surfaceProgram_, lineProgram_})
        if (program != 0) gl.DeleteProgram(program);
    *this = SceneRenderer();
}

void SceneRenderer::upload(const Scene3D &scene) {
    const GlFunctions &gl = *gl_;
    // Drawn often, replaced with every new picture.
    gl.BindBuffer(GL_ARRAY_BUFFER, surfaceBuffer_);
    // BufferData replaces the whole store, so a smaller scene leaves no remains of a larger one.
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scene.surface.size() * sizeof(SceneVertex)),
                  scene.surface.data(), GL_DYNAMIC_DRAW);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    // The rows and the connectors share the line buffer: the connectors after the rows.
    std::vector<float> joined;
    // Points at the scene's own list, so the rows are copied into a joined list only when there
    // are connectors to add.
    const std::vector<float> *lines = &scene.rowLines;
    if (!scene.connectorLines.empty()) {
        joined.reserve(scene.rowLines.size() + scene.connectorLines.size());
        joined = scene.rowLines;
        joined.insert(joined.end(), scene.connectorLines.begin(), scene.connectorLines.end());
        lines = &joined;
    }
    gl.BindBuffer(GL_ARRAY_BUFFER, lineBuffer_);
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(lines->size() * sizeof(float)), lines->data(),
                  GL_DYNAMIC_DRAW);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    surfaceVertices_ = static_cast<int>(scene.surface.size());
    warningFirst_ = static_cast<int>(scene.firstWarningVertex);
    // Three floats make one point: 12 floats are 4 points, or 2 lines. This count is also where
    // the connectors start in the shared buffer.
    lineVertices_ = static_cast<int>(scene.rowLines.size() / 3);
    connectorVertices_ = static_cast<int>(scene.connectorLines.size() / 3);
}

// The connectors over the road and the rows, opaque; they lie a little above the surface and
// win the depth test there.
void SceneRenderer::drawConnectors(const float *mvp, const Palette &palette) const {
    if (connectorVertices_ == 0) return;
    const GlFunctions &gl = *gl_;
    // draw turns the offset off only when it has rows, so it is turned off here as well. For the
    // same reason the program and matrix are set again.
    gl.Disable(GL_POLYGON_OFFSET_FILL);
    gl.UseProgram(lineProgram_);
    gl.UniformMatrix4fv(lineMvp_, 1, GL_FALSE, mvp);
    const SceneColour c = sceneColour(palette.connector);
    gl.Uniform4f(lineColour_, c.r, c.g, c.b, 1.0f);
    gl.BindVertexArray(lineVao_);
    // Starts right after the rows' points, in the order upload joined them.
    gl.DrawArrays(GL_LINES, lineVertices_, connectorVertices_);
}

void SceneRenderer::draw(const Mat4 &viewProjection, bool withScene, const Palette &palette) const {
    const GlFunctions &gl = *gl_;
    const SceneColour bg = sceneColour(palette.background);
    gl.ClearColor(bg.r, bg.g, bg.b, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The background is cleared first, so an empty view still shows its colour. Without a surface,
    // no lines are drawn either.
    if (!withScene || surfaceVertices_ == 0) return;
    const glm::mat4 mvp(viewProjection);

    gl.Enable(GL_DEPTH_TEST);
    // At equal depth the later drawing wins, which suits an order from surface to lines.
    gl.DepthFunc(GL_LEQUAL);
    // Surfaces step back a little, so that the row lines on them win the depth test. By
    // depth steps only: an offset that grows with a triangle's slope throws the long thin
    // triangles of a fine arc far back, and the verge beside them shows through the road.
    gl.Enable(GL_POLYGON_OFFSET_FILL);
    // The first factor, which follows the slope, is zero; the positive second one moves the
    // surface away from the viewer.
    gl.PolygonOffset(0.0f, kSurfaceDepthSteps);
    gl.UseProgram(surfaceProgram_);
    gl.UniformMatrix4fv(surfaceMvp_, 1, GL_FALSE, glm::value_ptr(mvp));
    gl.BindVertexArray(surfaceVao_);
    // Stops at the first fold; those triangles are drawn at the end with the opposite offset.
    gl.DrawArrays(GL_TRIANGLES, 0, warningFirst_);

    if (lineVertices_ > 0) {
        gl.Disable(GL_POLYGON_OFFSET_FILL);
        // Rows are mixed with the colours already drawn, so the surface must come before them.
        gl.Enable(GL_BLEND);
        gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gl.UseProgram(lineProgram_);
        gl.UniformMatrix4fv(lineMvp_, 1, GL_FALSE, glm::value_ptr(mvp));
        const SceneColour c = sceneColour(palette.outline);
        gl.Uniform4f(lineColour_, c.r, c.g, c.b, kRowLineAlpha);
        gl.BindVertexArray(lineVao_);
        gl.DrawArrays(GL_LINES, 0, lineVertices_);
        // Connectors and folds are opaque, so blending ends here.
        gl.Disable(GL_BLEND);
    }
    drawConnectors(glm::value_ptr(mvp), palette);

    // Folds last and pulled forwards: they show over whatever lies in their plane, from
    // either side.
    if (surfaceVertices_ > warningFirst_) {
        gl.Enable(GL_POLYGON_OFFSET_FILL);
        gl.PolygonOffset(0.0f, -kSurfaceDepthSteps);
        // The line program may be active by now. The surface program still holds the matrix set
        // above, so it is not passed again.
        gl.UseProgram(surfaceProgram_);
        gl.BindVertexArray(surfaceVao_);
        gl.DrawArrays(GL_TRIANGLES, warningFirst_, surfaceVertices_ - warningFirst_);
    }
    // Switches off what was enabled above, so later drawing in the same context does not inherit
    // it.
    gl.Disable(GL_POLYGON_OFFSET_FILL);
    gl.Disable(GL_DEPTH_TEST);
    gl.BindVertexArray(0);
    gl.UseProgram(0);
}

} // namespace kw
