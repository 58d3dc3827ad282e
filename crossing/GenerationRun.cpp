#include "GenerationRun.h"

#include "FileWrite.h"
#include "MeshBuilder.h"

namespace kw {

RunEnd GenerationRun(const CrossingInputs &in, RunLog &log) {
    CrossingParameters p;
    CrossingLayout lay;
    if (readAndLayout(in, log, p, lay) == LayoutEnd::AngleSumTooLarge)
        return RunEnd::AngleSumTooLarge;

    // Opened before the mesh is built, so that a path that cannot be written is reported
    // ahead of any fault in the generation, as the order of the run has it.
    FileReplacement file(in.i3dFileName);
    const Mesh mesh = buildMesh(p, lay);
    I3dScene scene;
    scene.shapeName = shapeName(in);
    scene.roadTexture = in.TexturFileName;
    scene.vergeTexture = in.RandTexFileName;
    scene.withVerge = p.RandEnabled;
    scene.transformGroups = in.TransformGroups;
    writeI3dDocument(scene, mesh, [&file](std::string_view bytes) { file.write(bytes); });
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

} // namespace kw
