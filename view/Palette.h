// The colours of both pictures, the top view and the 3D view, so that a road, a verge and a
// fold look the same in each and in any window that draws them.
#pragma once

#include <cstdint>

namespace kw {

// A colour with 8-bit channels, as a painter takes it.
struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
};

struct Palette {
    Rgb background{238, 238, 233};
    Rgb road{86, 88, 94};
    Rgb vergeLow{92, 134, 66};    // the verge's lowest points
    Rgb vergeHigh{178, 206, 126}; // its highest; between them by height
    Rgb warning{222, 30, 30};     // triangles that face down (folds)
    Rgb outline{20, 20, 20};
    Rgb subdivision{232, 232, 232};
    Rgb arrow{28, 78, 200};
    Rgb connector{255, 176, 32}; // the splines' connectors and their heads, bright on the road
    Rgb text{40, 40, 40};
    Rgb halo{255, 255, 255};
    Rgb note{150, 20, 20};
};

inline constexpr Palette kPalette{};

} // namespace kw
