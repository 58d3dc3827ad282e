// The one OpenGL renderer, driven through a recording stand-in for OpenGL: what it builds,
// what it uploads and in which order and with which offsets it draws. The pictures it makes
// under a real OpenGL are judged by the window's GL tests (tests/x11).
#include "view/SceneRenderer.h"
#include "view/GlFunctions.h"

#include <gtest/gtest.h>

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// What the stand-in was asked, one line a call that matters for the picture.
std::vector<std::string> gCalls;
std::vector<std::string> gSources; // every shader's source as handed in
// While true, fakeGetShaderiv reports a failed compile for every shader. Linking still reports
// success, so a refused create in that state comes from the compile status. SetUp sets it back to
// false.
bool gCompileFails = false;
// The 16 floats of the latest glUniformMatrix4fv call. It is kept apart from gCalls so that the
// expected call lists need no matrix text.
std::vector<float> gLastMatrix;
// One counter names shaders, programs, buffers and vertex arrays alike. It starts at 1 because 0
// means "no object" in OpenGL, and it runs on from test to test, so no test may rely on a
// particular name.
GLuint gNext = 1;

// An enum outside the table comes out as its decimal number, so an unexpected state or draw mode
// still shows up readably when a call list does not match.
std::string name(GLenum e) {
    static const std::map<GLenum, std::string> names{
        {GL_DEPTH_TEST, "DEPTH_TEST"}, {GL_POLYGON_OFFSET_FILL, "POLYGON_OFFSET_FILL"},
        {GL_BLEND, "BLEND"},           {GL_TRIANGLES, "TRIANGLES"},
        {GL_LINES, "LINES"},           {GL_LEQUAL, "LEQUAL"}};
    const auto it = names.find(e);
    return it == names.end() ? std::to_string(e) : it->second;
}
void rec(std::string s) {
    gCalls.push_back(std::move(s));
}

void APIENTRY fakeClearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    rec("ClearColor " + std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b) + " " +
        std::to_string(a));
}
void APIENTRY fakeClear(GLbitfield) {
    rec("Clear");
}
void APIENTRY fakeEnable(GLenum e) {
    rec("Enable " + name(e));
}
void APIENTRY fakeDisable(GLenum e) {
    rec("Disable " + name(e));
}
void APIENTRY fakeDepthFunc(GLenum e) {
    rec("DepthFunc " + name(e));
}
void APIENTRY fakePolygonOffset(GLfloat f, GLfloat u) {
    // Both values are recorded as whole numbers, which keeps the expected text short; a fraction
    // would be cut off, 0.5 giving 0.
    rec("PolygonOffset " + std::to_string(static_cast<int>(f)) + " " + std::to_string(static_cast<int>(u)));
}
void APIENTRY fakeBlendFunc(GLenum, GLenum) {
    // The factors are not recorded: the tests fix where blending is set up among the calls, not
    // how it mixes.
    rec("BlendFunc");
}
void APIENTRY fakeDrawArrays(GLenum mode, GLint first, GLsizei count) {
    // First and count are in vertices, not in triangles or bytes: ten triangles from the start
    // give "DrawArrays TRIANGLES 0 30".
    rec("DrawArrays " + name(mode) + " " + std::to_string(first) + " " + std::to_string(count));
}
GLuint APIENTRY fakeCreateShader(GLenum) {
    return gNext++;
}
void APIENTRY fakeShaderSource(GLuint, GLsizei count, const GLchar *const *parts, const GLint *) {
    // OpenGL takes a source in several parts, so they are joined before a test looks at the
    // beginning. The lengths argument is ignored, which means each part has to end with a zero.
    std::string s;
    for (GLsizei i = 0; i < count; ++i)
        s += parts[i];
    gSources.push_back(s);
}
void APIENTRY fakeCompileShader(GLuint) {}
void APIENTRY fakeGetShaderiv(GLuint, GLenum what, GLint *out) {
    if (what == GL_COMPILE_STATUS) *out = gCompileFails ? GL_FALSE : GL_TRUE;
    // The length counts the terminating zero: the message of fakeGetShaderInfoLog has 14
    // characters and needs 15, so 16 holds it whole.
    if (what == GL_INFO_LOG_LENGTH) *out = gCompileFails ? 16 : 0;
}
void APIENTRY fakeGetShaderInfoLog(GLuint, GLsizei size, GLsizei *, GLchar *log) {
    std::strncpy(log, "0:3: kein mvp\n", static_cast<std::size_t>(size));
}
void APIENTRY fakeDeleteShader(GLuint) {}
GLuint APIENTRY fakeCreateProgram() {
    return gNext++;
}
void APIENTRY fakeAttachShader(GLuint, GLuint) {}
void APIENTRY fakeBindAttribLocation(GLuint, GLuint index, const GLchar *attribute) {
    rec("BindAttribLocation " + std::to_string(index) + " " + attribute);
}
void APIENTRY fakeLinkProgram(GLuint) {}
void APIENTRY fakeGetProgramiv(GLuint, GLenum what, GLint *out) {
    if (what == GL_LINK_STATUS) *out = GL_TRUE;
    if (what == GL_INFO_LOG_LENGTH) *out = 0;
}
void APIENTRY fakeGetProgramInfoLog(GLuint, GLsizei, GLsizei *, GLchar *log) {
    // Leaves an empty string for a caller that reads the log although its length was given as 0.
    log[0] = 0;
}
void APIENTRY fakeDeleteProgram(GLuint) {
    rec("DeleteProgram");
}
void APIENTRY fakeUseProgram(GLuint) {}
GLint APIENTRY fakeGetUniformLocation(GLuint, const GLchar *) {
    // Every uniform gets the same location, so a recorded value cannot be told apart by location.
    // It must not be negative, as -1 means "not found" in OpenGL.
    return 7;
}
void APIENTRY fakeUniformMatrix4fv(GLint, GLsizei, GLboolean, const GLfloat *m) {
    gLastMatrix.assign(m, m + 16);
}
void APIENTRY fakeUniform4f(GLint, GLfloat, GLfloat, GLfloat, GLfloat a) {
    // Only the alpha is kept. It tells the two kinds of lines apart in the call lists: 0.35 for
    // the verge rows, 1 for the connectors.
    rec("RowLineAlpha " + std::to_string(a));
}
// Hands out a single name whatever count is asked for, so the caller must generate its buffers one
// at a time; fakeGenVertexArrays does the same.
void APIENTRY fakeGenBuffers(GLsizei, GLuint *out) {
    *out = gNext++;
}
void APIENTRY fakeDeleteBuffers(GLsizei, const GLuint *) {
    rec("DeleteBuffers");
}
void APIENTRY fakeBindBuffer(GLenum, GLuint) {}
void APIENTRY fakeBufferData(GLenum, GLsizeiptr size, const void *, GLenum) {
    // The size is in bytes. The data itself is not looked at, so the tests prove how much is
    // uploaded and in which order, not the contents.
    rec("BufferData " + std::to_string(size));
}
void APIENTRY fakeGenVertexArrays(GLsizei, GLuint *out) {
    *out = gNext++;
}
void APIENTRY fakeDeleteVertexArrays(GLsizei, const GLuint *) {
    rec("DeleteVertexArrays");
}
void APIENTRY fakeBindVertexArray(GLuint) {}
void APIENTRY fakeEnableVertexAttribArray(GLuint) {}
void APIENTRY fakeVertexAttribPointer(GLuint index, GLint size, GLenum, GLboolean, GLsizei stride,
                                      const void *at) {
    // With a buffer bound, the last argument is a byte offset dressed up as a pointer, hence the
    // cast to a number. Stride and offset are bytes too: six floats make 24, and three floats
    // precede the colour, which therefore starts at 12.
    rec("VertexAttribPointer " + std::to_string(index) + " " + std::to_string(size) + " " +
        std::to_string(stride) + " " + std::to_string(reinterpret_cast<std::uintptr_t>(at)));
}

// The stand-in's functions by their OpenGL names, as a toolkit's lookup hands them out.
void *fakeLookup(const char *wanted) {
// Makes one comparison per function: for Clear it tests for "glClear" and returns fakeClear. The
// static_cast to the listed type stops the build if a fake's signature differs, and a function
// added to KW_GL_FUNCTIONS needs a fake of the matching name here.
#define KW_FAKE(type, fn)                                                                                    \
    if (std::strcmp(wanted, "gl" #fn) == 0) return reinterpret_cast<void *>(static_cast<type>(&fake##fn));
    KW_GL_FUNCTIONS(KW_FAKE)
#undef KW_FAKE
    return nullptr;
}

// Each test gets a fresh function table and a renderer not yet created, so it has to call create
// itself. The recordings are globals and outlive the fixture, which is why SetUp empties them.
class SceneRendererTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gCalls.clear();
        gSources.clear();
        gCompileFails = false;
        // The loader returns the name of the function it could not find, so an empty string means
        // the table is full. A failure here keeps the test body from running.
        ASSERT_EQ(kw::loadGlFunctions(gl, fakeLookup), "");
    }
    // `up` up-facing and `down` down-facing triangles, `rows` row line segments.
    static kw::Scene3D scene(int up, int down, int rows) {
        kw::Scene3D s;
        s.surface.resize(static_cast<std::size_t>(3 * (up + down)));
        // Up-facing triangles come first and the folds fill the tail, so this index is both the
        // end of the one and the start of the other. For scene(10, 2, 5) there are 36 vertices,
        // with the folds from 30 on.
        s.firstWarningVertex = static_cast<std::size_t>(3 * up);
        // A segment is two points of three floats, so 5 segments take 30 floats and are drawn as
        // 10 vertices. The coordinates do not matter here, only the counts.
        s.rowLines.resize(static_cast<std::size_t>(6 * rows));
        return s;
    }
    std::vector<std::string> callsFrom(const std::string &first) const {
        // Searches for the whole text of a call, not its beginning. If it was never recorded the
        // result is empty, so callers check the size before they cut a range out of it.
        const auto it = std::find(gCalls.begin(), gCalls.end(), first);
        return {it, gCalls.end()};
    }
    kw::GlFunctions gl;
    kw::SceneRenderer renderer;
};

TEST_F(SceneRendererTest, EveryFunctionComesFromTheLookupAndAMissingOneIsNamed) {
    kw::GlFunctions partial;
    EXPECT_EQ(kw::loadGlFunctions(partial,
                                  [](const char *n) {
                                      // Every other name goes on to fakeLookup, so exactly one
                                      // function is missing and the returned name can only be this
                                      // one.
                                      return std::strcmp(n, "glGenVertexArrays") == 0 ? nullptr
                                                                                      : fakeLookup(n);
                                  }),
              "glGenVertexArrays");
    EXPECT_NE(partial.DrawArrays, nullptr);
    EXPECT_EQ(partial.GenVertexArrays, nullptr);
}

struct ShaderCase {
    bool gles;
    const char *header;
};
// Adds the parameter to the existing fixture instead of changing it, so the tests without
// parameters stay plain TEST_F on SceneRendererTest.
class SceneRendererShaders : public SceneRendererTest, public ::testing::WithParamInterface<ShaderCase> {};

TEST_P(SceneRendererShaders, BuildsBothProgramsForTheContextsLanguage) {
    std::string log;
    ASSERT_TRUE(renderer.create(gl, GetParam().gles, log)) << log;
    EXPECT_TRUE(renderer.ready());
    ASSERT_EQ(gSources.size(), 4u); // surface and line program, vertex and fragment shader each
    // rfind with position 0 matches at the very beginning only. GLSL wants the #version line ahead
    // of all other code, so finding it further down would not do.
    for (const std::string &source : gSources)
        EXPECT_EQ(source.rfind(GetParam().header, 0), 0u) << source;
    // The vertex layout: position at 0 and colour at 1, six floats a vertex; lines three.
    const std::vector<std::string> expected{"VertexAttribPointer 0 3 24 0", "VertexAttribPointer 1 3 24 12",
                                            "VertexAttribPointer 0 3 12 0"};
    std::vector<std::string> layout;
    std::copy_if(gCalls.begin(), gCalls.end(), std::back_inserter(layout),
                 [](const std::string &c) { return c.rfind("VertexAttribPointer", 0) == 0; });
    // Compares the complete list, so an additional attribute or a different order fails as well.
    // The surface's two attributes are set up before the line's one.
    EXPECT_EQ(layout, expected);
    // The indices bound to these names must agree with those of the VertexAttribPointer calls
    // above, or the shader would read colours as positions.
    EXPECT_NE(std::find(gCalls.begin(), gCalls.end(), "BindAttribLocation 0 position"), gCalls.end());
    EXPECT_NE(std::find(gCalls.begin(), gCalls.end(), "BindAttribLocation 1 colour"), gCalls.end());
}
INSTANTIATE_TEST_SUITE_P(Contexts, SceneRendererShaders,
                         ::testing::Values(ShaderCase{false, "#version 330 core\n"},
                                           ShaderCase{true, "#version 300 es\nprecision highp float;\n"}));

TEST_F(SceneRendererTest, AShaderThatDoesNotBuildIsReportedWithTheCompilersWords) {
    gCompileFails = true;
    std::string log;
    EXPECT_FALSE(renderer.create(gl, false, log));
    EXPECT_FALSE(renderer.ready());
    EXPECT_NE(log.find("0:3: kein mvp"), std::string::npos) << log;
    // By the time the compile fails a program exists already, and create has to give it back
    // itself.
    EXPECT_NE(std::find(gCalls.begin(), gCalls.end(), "DeleteProgram"), gCalls.end());
}

TEST_F(SceneRendererTest, DrawsSurfacesBackRowsOverThemAndFoldsLastPulledForwards) {
    std::string log;
    ASSERT_TRUE(renderer.create(gl, false, log));
    renderer.upload(scene(10, 2, 5));
    // Drops the calls of create and upload, so the list below holds the frame alone.
    gCalls.clear();
    kw::OrbitCamera camera;
    renderer.draw(camera.viewProjection(), true);
    // The order carries the picture. A positive offset pushes the surfaces back, so rows lying
    // exactly on them pass the LEQUAL depth test; a negative one pulls the folds forward over
    // both. The counts follow from scene(10, 2, 5): 30 surface vertices, 10 line vertices, 6 fold
    // vertices from 30 on. At the end every state that was enabled is disabled again.
    const std::vector<std::string> expected{"ClearColor 0.933333 0.933333 0.913725 1.000000",
                                            "Clear",
                                            "Enable DEPTH_TEST",
                                            "DepthFunc LEQUAL",
                                            "Enable POLYGON_OFFSET_FILL",
                                            "PolygonOffset 0 4",
                                            "DrawArrays TRIANGLES 0 30",
                                            "Disable POLYGON_OFFSET_FILL",
                                            "Enable BLEND",
                                            "BlendFunc",
                                            "RowLineAlpha 0.350000",
                                            "DrawArrays LINES 0 10",
                                            "Disable BLEND",
                                            "Enable POLYGON_OFFSET_FILL",
                                            "PolygonOffset 0 -4",
                                            "DrawArrays TRIANGLES 30 6",
                                            "Disable POLYGON_OFFSET_FILL",
                                            "Disable DEPTH_TEST"};
    EXPECT_EQ(gCalls, expected);
    // The camera's matrix, in floats, column by column.
    const glm::mat4 vp(camera.viewProjection());
    ASSERT_EQ(gLastMatrix.size(), 16u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(gLastMatrix[static_cast<std::size_t>(i)], glm::value_ptr(vp)[i]) << i;
}

TEST_F(SceneRendererTest, WithoutRowsOrFoldsOnlyTheSurfaceIsDrawn) {
    std::string log;
    ASSERT_TRUE(renderer.create(gl, false, log));
    renderer.upload(scene(4, 0, 0));
    gCalls.clear();
    renderer.draw(kw::Mat4(1.0), true);
    std::vector<std::string> draws;
    std::copy_if(gCalls.begin(), gCalls.end(), std::back_inserter(draws),
                 [](const std::string &c) { return c.rfind("DrawArrays", 0) == 0; });
    // An empty part must not lead to a draw call with count 0; the 4 triangles give the one call
    // with 12 vertices.
    EXPECT_EQ(draws, std::vector<std::string>{"DrawArrays TRIANGLES 0 12"});
}

TEST_F(SceneRendererTest, WithoutAPictureOrVerticesItOnlyClears) {
    std::string log;
    ASSERT_TRUE(renderer.create(gl, false, log));
    renderer.upload(scene(3, 1, 2));
    gCalls.clear();
    // The scene is uploaded and has vertices; the false alone has to keep it from being drawn.
    renderer.draw(kw::Mat4(1.0), false);
    // The two calls are ClearColor and Clear, so the background is painted and no depth state is
    // touched.
    EXPECT_EQ(gCalls.size(), 2u);
    EXPECT_EQ(gCalls.back(), "Clear");
    renderer.upload(scene(0, 0, 0));
    gCalls.clear();
    renderer.draw(kw::Mat4(1.0), true);
    EXPECT_EQ(gCalls.size(), 2u);
}

TEST_F(SceneRendererTest, UploadsEveryVertexAndReleasesWhatItMade) {
    std::string log;
    ASSERT_TRUE(renderer.create(gl, false, log));
    gCalls.clear();
    renderer.upload(scene(10, 2, 5));
    // The surface goes up first, with 3 * 12 = 36 vertices, then the lines with 6 * 5 = 30 floats.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"BufferData " + std::to_string(36 * sizeof(kw::SceneVertex)),
                                                "BufferData " + std::to_string(30 * sizeof(float))}));
    gCalls.clear();
    renderer.release();
    EXPECT_FALSE(renderer.ready());
    // Two of each kind: one for the surface and one for the lines.
    EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "DeleteVertexArrays"), 2);
    EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "DeleteBuffers"), 2);
    EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "DeleteProgram"), 2);
    gCalls.clear();
    renderer.release(); // twice is harmless
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(SceneRendererTest, ConnectorsFollowTheRowsInTheLineBufferAndAreDrawnBeforeTheFolds) {
    std::string log;
    ASSERT_TRUE(renderer.create(gl, false, log));
    kw::Scene3D s = scene(10, 2, 5);
    s.connectorLines.resize(3 * 8); // four segments
    gCalls.clear();
    renderer.upload(s);
    // Still two uploads: the connectors' 24 floats share the buffer of the rows' 30 and get none
    // of their own.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"BufferData " + std::to_string(36 * sizeof(kw::SceneVertex)),
                                                "BufferData " + std::to_string((30 + 24) * sizeof(float))}));
    gCalls.clear();
    renderer.draw(kw::Mat4(1.0), true);
    const std::vector<std::string> from = callsFrom("DrawArrays LINES 0 10");
    // The rows end at vertex 10, so the connectors start there with their 8. They are drawn opaque
    // and without offset, and the negative offset is set only afterwards for the folds.
    const std::vector<std::string> expected{"DrawArrays LINES 0 10",       "Disable BLEND",
                                            "Disable POLYGON_OFFSET_FILL", "RowLineAlpha 1.000000",
                                            "DrawArrays LINES 10 8",       "Enable POLYGON_OFFSET_FILL",
                                            "PolygonOffset 0 -4",          "DrawArrays TRIANGLES 30 6"};
    // Guards the range below, which would run past the end of a shorter list. The frame's closing
    // calls follow, so the list may be longer than expected.
    ASSERT_GE(from.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(from.begin(), from.begin() + static_cast<long>(expected.size())),
              expected);
}

// Each draw call with the state it is drawn in (polygon offset, blending, line colour's
// alpha), and the draws of one part merged where they continue each other: what decides the
// pixels, whatever the number of calls.
std::vector<std::string> drawsWithState(const std::vector<std::string> &calls) {
    std::vector<std::string> out;
    // Tracking starts with everything off. That fits a recording that begins with a frame or
    // piece, since each switches off again what it has enabled.
    std::string offset = "none", alpha;
    bool blend = false;
    // No draw starts at -1, so the first one can never count as a continuation.
    long lastEnd = -1;
    for (const std::string &c : calls) {
        if (c.rfind("PolygonOffset", 0) == 0) offset = c;
        if (c == "Disable POLYGON_OFFSET_FILL") offset = "none";
        if (c == "Enable BLEND") blend = true;
        if (c == "Disable BLEND") blend = false;
        if (c.rfind("RowLineAlpha", 0) == 0) alpha = c;
        // State calls end here, having only updated the variables above; what follows runs for
        // draws alone.
        if (c.rfind("DrawArrays", 0) != 0) continue;
        char mode[16] = {};
        long first = 0, count = 0;
        std::sscanf(c.c_str(), "DrawArrays %15s %ld %ld", mode, &first, &count);
        // The alpha is added for lines only. Otherwise a value left over from earlier lines would
        // make triangle draws look different that are the same.
        const std::string state = std::string(mode) + " | " + offset + " | " + (blend ? "blend" : "opaque") +
                                  (std::string(mode) == "LINES" ? " | " + alpha : "");
        // An entry reads "first+count state", so the text after its first space is the state. Two
        // draws merge only if the second begins where the first ended and the state is equal: 0+6
        // and then 6 more from 6 become 0+12. Rows and connectors touch at vertex 50 in the test
        // below, yet stay apart because blending and alpha differ.
        if (!out.empty() && first == lastEnd && out.back().substr(out.back().find(' ') + 1) == state) {
            long f = 0, n = 0;
            std::sscanf(out.back().c_str(), "%ld+%ld", &f, &n);
            out.back() = std::to_string(f) + "+" + std::to_string(n + count) + " " + state;
        } else {
            out.push_back(std::to_string(first) + "+" + std::to_string(count) + " " + state);
        }
        lastEnd = first + count;
    }
    return out;
}

TEST_F(SceneRendererTest, AFrameInPiecesDrawsWhatTheWholeFrameDrawsAndEachPieceStaysSmall) {
    std::string log;
    ASSERT_TRUE(renderer.create(gl, false, log));
    kw::Scene3D s = scene(40, 7, 25); // 120 + 21 surface vertices, 50 row vertices
    s.connectorLines.resize(3 * 14);  // 14 connector vertices
    renderer.upload(s);
    gCalls.clear();
    renderer.draw(kw::Mat4(1.0), true);
    const std::vector<std::string> whole = drawsWithState(gCalls);
    ASSERT_EQ(whole.size(), 4u); // surfaces, rows, connectors, folds

    // All of them are multiples of 6, so a full piece can hold whole triangles as well as whole
    // line segments. With 60000 every part fits into one piece.
    for (const int most : {6, 12, 48, 60000}) {
        SCOPED_TRACE(most);
        const int pieces = renderer.pieceCount(true, most);
        // Every vertex once, in pieces of at most `most`: one piece a part where each fits.
        const int expected = (120 + most - 1) / most + (50 + most - 1) / most + (14 + most - 1) / most +
                             (21 + most - 1) / most;
        // Each part is divided by itself and rounded up, as a piece never mixes two parts. For 12
        // that is 10 + 5 + 2 + 2 = 19 pieces, for 48 it is 3 + 2 + 1 + 1 = 7.
        EXPECT_EQ(pieces, expected);
        std::vector<std::string> all;
        for (int i = 0; i < pieces; ++i) {
            gCalls.clear();
            renderer.drawPiece(i, kw::Mat4(1.0), true, most);
            // Only the first clears; each leaves the state as it found it, as the frame does.
            EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "Clear"), i == 0 ? 1 : 0) << i;
            // Depth testing goes off last, so the end of a piece is the same as the end of a whole
            // frame.
            EXPECT_EQ(gCalls.back(), "Disable DEPTH_TEST") << i;
            int drawn = 0;
            for (const std::string &c : gCalls)
                if (c.rfind("DrawArrays", 0) == 0) {
                    long first = 0, count = 0;
                    char mode[16] = {};
                    std::sscanf(c.c_str(), "DrawArrays %15s %ld %ld", mode, &first, &count);
                    drawn += static_cast<int>(count);
                    // A cut between pieces must not split a triangle or a segment; the leftover
                    // vertices would be lost from the picture.
                    EXPECT_EQ(count % (std::string(mode) == "LINES" ? 2 : 3), 0) << c;
                }
            EXPECT_LE(drawn, most) << i;
            all.insert(all.end(), gCalls.begin(), gCalls.end());
        }
        // The calls of all pieces in a row, merged where they continue each other, have to give
        // the same four draws as the whole frame, with nothing left out, doubled or drawn in
        // another state.
        EXPECT_EQ(drawsWithState(all), whole);
    }
    // Past the last piece nothing is drawn.
    gCalls.clear();
    // Pieces count from 0, so the piece count itself is the first index past the end. Not even a
    // Clear may be recorded, as it would wipe the finished picture.
    renderer.drawPiece(renderer.pieceCount(true, 12), kw::Mat4(1.0), true, 12);
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(SceneRendererTest, WithoutAPictureTheOnePieceOnlyClears) {
    std::string log;
    ASSERT_TRUE(renderer.create(gl, false, log));
    renderer.upload(scene(30, 3, 10));
    // The 99 surface vertices would need several pieces of 12, but without a picture they do not
    // count. One piece remains, so that the background still gets cleared.
    EXPECT_EQ(renderer.pieceCount(false, 12), 1);
    gCalls.clear();
    renderer.drawPiece(0, kw::Mat4(1.0), false, 12);
    EXPECT_EQ(gCalls.size(), 2u);
    EXPECT_EQ(gCalls.back(), "Clear");
}

} // namespace
