#include "crossing/GenerationRun.h"

#include "base/Errors.h"
#include "base/FileWrite.h"
#include "base/Numbers.h"
#include "base/Paths.h"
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
    std::string path;
    std::unique_ptr<FileReplacement> file, mtl;
    std::string mtlName;
};

std::vector<std::string> outputPaths(const CrossingInputs &in) {
    std::vector<std::string> paths{in.i3dFileName};
    paths.insert(paths.end(), in.furtherFileNames.begin(), in.furtherFileNames.end());
    return paths;
}

// Two outputs that are one file would leave only the last one written, under the other's
// name: refused before anything is written. An OBJ file's material library and the splines
// file count as outputs of their own.
void refuseOutputsThatAreOneFile(const CrossingInputs &in, const std::vector<std::string> &paths) {
    struct Named {
        std::string path, shown;
    };
    std::vector<Named> files;
    for (const std::string &path : paths) {
        files.push_back({path, path});
        if (fileFormatOf(path) == FileFormat::Obj) {
            const std::string mtl = mtlPathFor(path);
            files.push_back({mtl, mtl + " (die Materialdatei zu " + std::string(bareName(path)) + ")"});
        }
    }
    if (in.SplinesErzeugen) {
        const std::string splines = splinesFileName(in);
        // A name the user did not give is told by what it belongs to.
        files.push_back({splines, in.splinesFileName.empty() ? splines + " (die Splines-Datei zu " +
                                                                   std::string(bareName(in.i3dFileName)) + ")"
                                                             : splines});
    }
    for (std::size_t i = 0; i < files.size(); ++i)
        for (std::size_t k = i + 1; k < files.size(); ++k)
            if (namesOneFile(files[i].path, files[k].path))
                throw Error("Die Ausgaben " + files[i].shown + " und " + files[k].shown +
                            " sind dieselbe Datei");
}

std::vector<Output> openOutputs(const std::vector<std::string> &paths) {
    std::vector<Output> outputs;
    for (const std::string &path : paths) {
        Output o{fileFormatOf(path), path, std::make_unique<FileReplacement>(path), nullptr, {}};
        if (o.format == FileFormat::Obj) {
            const std::string mtlPath = mtlPathFor(path);
            o.mtlName = std::string(bareName(mtlPath));
            o.mtl = std::make_unique<FileReplacement>(mtlPath);
        }
        outputs.push_back(std::move(o));
    }
    return outputs;
}

void writeFormat(Output &o, const I3dScene &scene, const Mesh &mesh) {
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

// A fault of the format itself (a number it cannot hold, a name it cannot carry) names the
// file in its second line, as a failed write does.
void writeOutput(Output &o, const I3dScene &scene, const Mesh &mesh) {
    try {
        writeFormat(o, scene, mesh);
    } catch (Error &e) {
        if (e.detail().empty()) e.setDetail(o.path);
        throw;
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
    // The curves refer to the connectors' points; the document is written while they live.
    for (const Connector &c : connectors.built)
        doc.curves.push_back({std::to_string(c.from) + "-" + std::to_string(c.to), c.points});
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
    scene.programVersion = in.programVersion;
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
    const std::vector<std::string> paths = outputPaths(in);
    refuseOutputsThatAreOneFile(in, paths);
    std::vector<Output> outputs = openOutputs(paths);
    std::unique_ptr<FileReplacement> splinesFile;
    if (splines) splinesFile = std::make_unique<FileReplacement>(splinesFileName(in));
    const Mesh mesh = buildMesh(p, lay);
    const I3dScene scene = i3dScene(in);
    Connectors connectors;
    if (splines) {
        connectors = buildConnectors(lay, mesh, *splines);
        FileReplacement &file = *splinesFile;
        writeSplinesDocument(splineDocument(in, connectors), [&file](std::string_view bytes) { file.write(bytes); });
    }
    // All files are written before the first replaces its older version: a run that fails
    // in any of them (a full disk) leaves every older file as it was.
    for (Output &o : outputs)
        writeOutput(o, scene, mesh);
    // Then they replace the older files as one set, each file after those it refers to; the
    // splines, which belong to the mesh, come last.
    std::vector<FileReplacement *> set;
    for (Output &o : outputs) {
        if (o.mtl) set.push_back(o.mtl.get());
        set.push_back(o.file.get());
    }
    if (splinesFile) set.push_back(splinesFile.get());
    FileReplacement::commitTogether(set);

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
