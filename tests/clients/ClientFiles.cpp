// Writes the crossings the client tests judge, each as NAME.i3d, NAME.glb and NAME.obj from
// one run, into the folder given: the default crossing, the large crossing, a reflex Y with
// a verge, and a four-branch run with subdivision and without transform groups.
#include "base/Errors.h"
#include "crossing/GenerationRun.h"
#include "formats/SceneParts.h"
#include "tests/support/WriterCrossings.h"

#include <fstream>
#include <iostream>
#include <string>

// A PNG of 2 x 2 pixels: red and green in the top row, blue and white below.
constexpr char kCornersPng[] =
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x02\x08\x02"
    "\x00\x00\x00\xfd\xd4\x9a\x73\x00\x00\x00\x12\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\xc0\x00\xc2\x0c\xff"
    "\x81\x00\x00\x1f\xee\x05\xfb\x0b\xd9\x68\x8b\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";

int main(int argc, char **argv) {
    if (argc != 2) {
        std::cerr << "Aufruf: kw_client_files ORDNER\n";
        return 2;
    }
    const std::string folder = argv[1];
    const struct {
        const char *name;
        kw::CrossingInputs in;
    } cases[] = {{"default", kwtest::startUp()},
                 {"large", kwtest::largeSigned()},
                 {"reflex_y_verge", kwtest::reflexYWithVerge()},
                 {"four_subdivided_no_groups", kwtest::fourSubdividedWithoutGroups()}};
    for (const auto &c : cases) {
        kw::CrossingInputs in = c.in;
        const std::string base = folder + "/" + c.name;
        in.i3dFileName = base + ".i3d";
        in.furtherFileNames = {base + ".glb", base + ".obj"};
        // The PNG textures the glTF files refer to by URI lie beside them, as a user's would.
        for (const std::string &texture : {in.TexturFileName, in.RandTexFileName})
            if (kw::isGltfImage(texture))
                std::ofstream(folder + "/" + texture, std::ios::binary)
                    .write(kCornersPng, static_cast<std::streamsize>(sizeof kCornersPng - 1));
        kw::RunLog log;
        try {
            if (kw::GenerationRun(in, log) != kw::RunEnd::Completed) {
                std::cerr << c.name << ": Winkelsumme zu groß\n";
                return 1;
            }
        } catch (const kw::Error &e) {
            std::cerr << c.name << ": " << e.what() << '\n';
            return 1;
        }
        std::cout << c.name << '\n';
    }
    return 0;
}
