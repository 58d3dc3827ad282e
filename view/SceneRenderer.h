// Draws a Scene3D with OpenGL 3.3 core or OpenGL ES 3.0 through functions the toolkit hands
// in (view/GlFunctions.h): the shaders, the buffers, the draw order and the polygon offsets
// that let the verge rows show on their surface and the folds over everything in their
// plane. Every call needs the context the functions belong to current; the toolkit sets the
// viewport and puts the frame on the screen. Labels and arrows are the toolkit's painter's.
#pragma once

#include "view/GlFunctions.h"
#include "view/OrbitCamera.h"
#include "view/Palette.h"
#include "view/Scene3D.h"

#include <cstddef>
#include <string>
#include <vector>

namespace kw {

class SceneRenderer {
  public:
    // The verge rows: the outline colour, faint.
    static constexpr float kRowLineAlpha = 0.35f;
    // How many steps of the depth buffer the surfaces lie behind the rows, and the folds
    // before the surfaces: a few, the same at every scale, since the camera's depth range
    // always fits the crossing.
    static constexpr float kSurfaceDepthSteps = 4.0f;

    // Builds the programs, buffers and vertex layouts (GLSL "300 es" when `gles`, else
    // "330 core"). False when a shader does not build; `log` then holds the compiler's or
    // linker's words.
    bool create(const GlFunctions &gl, bool gles, std::string &log);
    // Frees what create() made; nothing when it made nothing.
    void release();
    bool ready() const { return gl_ != nullptr; }

    // Hands the scene's vertices to OpenGL; they are drawn until the next upload.
    void upload(const Scene3D &scene);
    // Clears to the background and, when `withScene`, draws the uploaded scene seen through
    // `viewProjection`: up-facing surfaces set back a little, the rows over them, the
    // connectors, the folds last and pulled forwards.
    void draw(const Mat4 &viewProjection, bool withScene, const Palette &palette = kPalette) const;

    // The same frame in pieces of at most `maxVertices` vertices each (a multiple of 6):
    // drawPiece(0 .. pieceCount()-1) one after the other, with nothing drawn between them,
    // leave the same pixels as draw(). The first piece clears. A software renderer spends
    // most of a heavy scene's frame on the caller's thread, so that a window which draws
    // such a frame in one go holds up its input for as long; drawn in pieces, a key waits at
    // most for one.
    static constexpr int kPieceVertices = 48000;
    int pieceCount(bool withScene, int maxVertices = kPieceVertices) const;
    void drawPiece(int piece, const Mat4 &viewProjection, bool withScene, int maxVertices = kPieceVertices,
                   const Palette &palette = kPalette) const;

  private:
    // What one draw call of a frame draws: the frame is its parts in this order.
    enum class Part { Surfaces, Rows, Connectors, Folds };
    struct Piece {
        Part part;
        int first, count;
    };
    std::vector<Piece> pieces(bool withScene, int maxVertices) const;
    void drawPieces(const std::vector<Piece> &pieces, std::size_t from, std::size_t to,
                    const Mat4 &viewProjection, const Palette &palette) const;
    unsigned buildProgram(const char *vertex, const char *fragment, bool gles, std::string &log) const;

    const GlFunctions *gl_ = nullptr;
    unsigned surfaceProgram_ = 0, lineProgram_ = 0;
    unsigned surfaceBuffer_ = 0, lineBuffer_ = 0;
    unsigned surfaceVao_ = 0, lineVao_ = 0;
    int surfaceMvp_ = -1, lineMvp_ = -1, lineColour_ = -1;
    int surfaceVertices_ = 0;
    int warningFirst_ = 0;
    int lineVertices_ = 0;
    // The connectors follow the rows in the line buffer.
    int connectorVertices_ = 0;
};

} // namespace kw
