// The crossings the writer tests run through every format: small and large, with and
// without verge, subdivision and branch ends.
#pragma once

#include "crossing/GenerationRun.h"
#include "tests/support/Crossings.h"
#include "tests/support/LargeCrossing.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace kwtest {

struct WriterCase {
    const char *name;
    kw::CrossingInputs in;
};

inline void PrintTo(const WriterCase &c, std::ostream *os) {
    *os << c.name;
}

inline kw::CrossingInputs reflexYWithVerge() {
    kw::CrossingInputs in = threeBranches("210", "75");
    withVerge(in, {{1, -30, 0.2}, {2, 10, 0.5}});
    in.RandTexFileName = "Rand Gras.png";
    return in;
}

inline kw::CrossingInputs fourSubdividedWithoutGroups() {
    kw::CrossingInputs in = fourBranches90();
    // Set here rather than by withSubdivision(): GCC 12 warns falsely (-Wrestrict) on the
    // literals assigned there once inlined into a program's main().
    in.SubDiv = true;
    in.SubBreite = std::string("1");
    in.SubTex = std::string("0,2");
    in.TransformGroups = false;
    in.TexturFileName = std::string("strasse.PNG");
    return in;
}

inline kw::CrossingInputs largeSigned() {
    kw::CrossingInputs in = largeCrossing();
    in.exportProgram = startUp().exportProgram;
    in.exportVersion = startUp().exportVersion;
    in.programVersion = startUp().programVersion;
    return in;
}

inline auto writerCases() {
    return ::testing::Values(WriterCase{"default", startUp()},
                             WriterCase{"reflex_y_verge", reflexYWithVerge()},
                             WriterCase{"four_subdivided_no_groups", fourSubdividedWithoutGroups()},
                             WriterCase{"large", largeSigned()});
}

inline kw::Mesh meshOf(const kw::CrossingInputs &in) {
    kw::CrossingModel m;
    EXPECT_TRUE(kw::buildCrossingModel(in, m));
    return m.mesh;
}

// The vertex as the i3D file writes it (the centre vertex has fixed values there).
inline kw::MeshVertex fileVertex(const kw::Mesh &mesh, std::size_t i) {
    return i == 0 ? kw::MeshVertex{0, 0, 0, 0, 1, 0, mesh.centreU, 0} : mesh.vertices[i];
}

} // namespace kwtest
