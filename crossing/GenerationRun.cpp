#include "crossing/GenerationRun.h"

#include "base/Errors.h"
#include "base/FileWrite.h"
#include "base/Numbers.h"
#include "base/Paths.h"
#include "crossing/MeshBuilder.h"
#include "formats/FileFormat.h"
#include "formats/GltfWriter.h"
#include "formats/ObjWriter.h"

#include <memory>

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
// name: refused before anything is written. An OBJ file's material library counts as an
// output of its own.
void refuseOutputsThatAreOneFile(const std::vector<std::string> &paths) {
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

} // namespace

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

    // Every file is opened before the mesh is built, so that a path that cannot be written
    // is reported ahead of any fault in the generation, as the order of the run has it.
    const std::vector<std::string> paths = outputPaths(in);
    refuseOutputsThatAreOneFile(paths);
    std::vector<Output> outputs = openOutputs(paths);
    const Mesh mesh = buildMesh(p, lay);
    const I3dScene scene = i3dScene(in);
    // All files are written before the first replaces its older version: a run that fails
    // in any of them (a full disk) leaves every older file as it was.
    for (Output &o : outputs)
        writeOutput(o, scene, mesh);
    // Then they replace the older files as one set, each file after those it refers to.
    std::vector<FileReplacement *> set;
    for (Output &o : outputs) {
        if (o.mtl) set.push_back(o.mtl.get());
        set.push_back(o.file.get());
    }
    FileReplacement::commitTogether(set);

    for (std::string &line : endCoordinateReport(mesh.ends))
        log.lines.push_back(std::move(line));
    return RunEnd::Completed;
}

bool buildCrossingModel(const CrossingInputs &in, CrossingModel &model) {
    RunLog log;
    if (readAndLayout(in, log, model.params, model.layout) == LayoutEnd::AngleSumTooLarge) return false;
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
