#include "crossing/GenerationRun.h"

#include "base/FileWrite.h"
#include "base/Numbers.h"
#include "crossing/MeshBuilder.h"

namespace kw {

I3dScene i3dScene(const CrossingInputs &in) {
    I3dScene scene;
    scene.shapeName = shapeName(in);
    scene.roadTexture = in.TexturFileName;
    scene.vergeTexture = in.RandTexFileName;
    scene.withVerge = in.RandEnabled;
    scene.transformGroups = in.TransformGroups;
    scene.program = in.exportProgram;
    scene.version = in.exportVersion;
    return scene;
}

RunEnd GenerationRun(const CrossingInputs &in, RunLog &log) {
    CrossingParameters p;
    CrossingLayout lay;
    if (readAndLayout(in, log, p, lay) == LayoutEnd::AngleSumTooLarge)
        return RunEnd::AngleSumTooLarge;

    // Opened before the mesh is built, so that a path that cannot be written is reported
    // ahead of any fault in the generation, as the order of the run has it.
    FileReplacement file(in.i3dFileName);
    const Mesh mesh = buildMesh(p, lay);
    writeI3dDocument(i3dScene(in), mesh, [&file](std::string_view bytes) { file.write(bytes); });
    file.commit();

    for (std::string &line : endCoordinateReport(mesh.ends))
        log.lines.push_back(std::move(line));
    return RunEnd::Completed;
}

bool buildCrossingModel(const CrossingInputs &in, CrossingModel &model) {
    RunLog log;
    if (readAndLayout(in, log, model.params, model.layout) == LayoutEnd::AngleSumTooLarge)
        return false;
    model.mesh = buildMesh(model.params, model.layout);
    return true;
}

std::vector<std::string> endCoordinateReport(const std::vector<BranchEnd> &ends) {
    std::vector<std::string> lines;
    lines.emplace_back(38, '-');
    lines.push_back("- Endkoordinaten " + std::to_string(ends.size()) + " Abzweige " + std::string(21, '-'));
    for (const BranchEnd &e : ends) {
        lines.push_back("  translation= " + FormatFixed(e.tx, 4) + ' ' + FormatFixed(e.ty, 4) + ' ' +
                        FormatFixed(e.tz, 4));
        lines.push_back("  rotation=    " + FormatFixed(e.rx, 4) + ' ' + FormatFixed(e.ry, 4) + ' ' +
                        FormatFixed(e.rz, 4));
    }
    return lines;
}

} // namespace kw
