#include "crossing/GenerationRun.h"

#include "base/FileWrite.h"
#include "base/Numbers.h"
#include "crossing/Connectors.h"
#include "crossing/MeshBuilder.h"
#include "formats/FileFormat.h"
#include "formats/GltfWriter.h"
#include "formats/ObjWriter.h"
#include "formats/SplinesWriter.h"

#include <memory>
#include <optional>

namespace kw {

namespace {

// One file a run writes; an OBJ file also has its material library.
struct Output {
    FileFormat format;
    std::unique_ptr<FileReplacement> file, mtl;
    std::string mtlName;
};

std::vector<Output> openOutputs(const CrossingInputs &in) {
    std::vector<std::string> paths{in.i3dFileName};
    paths.insert(paths.end(), in.furtherFileNames.begin(), in.furtherFileNames.end());
    std::vector<Output> outputs;
    for (const std::string &path : paths) {
        Output o{fileFormatOf(path), std::make_unique<FileReplacement>(path), nullptr, {}};
        if (o.format == FileFormat::Obj) {
            const std::string mtlPath = mtlPathFor(path);
            o.mtlName = std::string(bareName(mtlPath));
            o.mtl = std::make_unique<FileReplacement>(mtlPath);
        }
        outputs.push_back(std::move(o));
    }
    return outputs;
}

void writeOutput(Output &o, const I3dScene &scene, const Mesh &mesh) {
    FileReplacement &file = *o.file;
    const auto sink = [&file](std::string_view bytes) { file.write(bytes); };
    switch (o.format) {
    case FileFormat::I3d:
        writeI3dDocument(scene, mesh, sink);
        break;
    case FileFormat::Glb:
        writeGlb(scene, mesh, sink);
        break;
    case FileFormat::Obj: {
        const ObjDocuments d = writeObj(scene, mesh, o.mtlName);
        file.write(d.obj);
        o.mtl->write(d.mtl);
        break;
    }
    }
}

double splineNumber(const std::string &text, const CrossingInputs &in) {
    return StrToFloatLocal(text, in.decimalSeparator);
}

} // namespace

ConnectorSettings connectorSettings(const CrossingInputs &in, const CrossingParameters &p) {
    ConnectorSettings s;
    s.leftHandTraffic = in.SplinesLinksverkehr;
    s.laneOffset = in.SplineSpurabstand.empty() ? p.Breite / 4 : splineNumber(in.SplineSpurabstand, in);
    s.heightOffset = splineNumber(in.SplineHoehe, in);
    s.pointSpacing = splineNumber(in.SplinePunktabstand, in);
    return s;
}

SplineDocument splineDocument(const CrossingInputs &in, const Connectors &connectors) {
    SplineDocument doc;
    doc.groupName = shapeName(in);
    doc.kind = in.SplinesKI ? SplineKind::Ai : SplineKind::Traffic;
    if (!in.SplinesKI) doc.speedLimit = splineNumber(in.SplineTempo, in);
    doc.program = in.exportProgram;
    doc.version = in.exportVersion;
    doc.curves.reserve(connectors.built.size());
    for (const Connector &c : connectors.built) {
        SplineCurve curve{std::to_string(c.from) + "-" + std::to_string(c.to), {}};
        curve.points.reserve(c.points.size());
        for (const SplinePoint &p : c.points)
            curve.points.push_back({p.x, p.y, p.z});
        doc.curves.push_back(std::move(curve));
    }
    return doc;
}

std::string splinesFileName(const CrossingInputs &in) {
    return in.splinesFileName.empty() ? splinesPathFor(in.i3dFileName) : in.splinesFileName;
}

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
    if (readAndLayout(in, log, p, lay) == LayoutEnd::AngleSumTooLarge) return RunEnd::AngleSumTooLarge;

    // The splines' numbers are read after all of the mesh's, so that the mesh's messages come
    // in the order they always had.
    std::optional<ConnectorSettings> splines;
    if (in.SplinesErzeugen) splines = connectorSettings(in, p);

    // Every file is opened before the mesh is built, so that a path that cannot be written
    // is reported ahead of any fault in the generation, as the order of the run has it.
    std::vector<Output> outputs = openOutputs(in);
    std::unique_ptr<FileReplacement> splinesFile;
    if (splines) splinesFile = std::make_unique<FileReplacement>(splinesFileName(in));
    const Mesh mesh = buildMesh(p, lay);
    const I3dScene scene = i3dScene(in);
    Connectors connectors;
    if (splines) {
        connectors = buildConnectors(lay, mesh, *splines);
        splinesFile->write(writeSplinesDocument(splineDocument(in, connectors)));
    }
    // All files are written before the first replaces its older version: a run that fails
    // in any of them (a full disk) leaves every older file as it was.
    for (Output &o : outputs)
        writeOutput(o, scene, mesh);
    for (Output &o : outputs) {
        if (o.mtl) o.mtl->commit();
        o.file->commit();
    }
    if (splinesFile) splinesFile->commit();

    for (std::string &line : endCoordinateReport(mesh.ends))
        log.lines.push_back(std::move(line));
    if (splines) {
        for (std::string &line : connectorReport(connectors))
            log.lines.push_back(std::move(line));
        for (const RefusedConnector &r : connectors.refused)
            log.notes.push_back(refusedNote(r));
    }
    return RunEnd::Completed;
}

bool buildCrossingModel(const CrossingInputs &in, CrossingModel &model, const std::stop_token &stop) {
    RunLog log;
    if (readAndLayout(in, log, model.params, model.layout) == LayoutEnd::AngleSumTooLarge) return false;
    if (stop.stop_requested()) return false;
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
