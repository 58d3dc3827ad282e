// Crossings typed into the window the way a user would: branch switches, angle and radius
// boxes, subdivision, verge segments through the segment editor.
#pragma once

#include "app/MainWindow.h"

#include <string>
#include <vector>

namespace kwtest {

struct Segment {
    std::string breite, winkel, ende;
};

struct Crossing {
    std::string name{};
    std::vector<std::string> winkel{}; // angles of branches 2.. as typed; 2 to 5 of them
    std::vector<std::string> radius{}; // branches 1..6, empty: leave the boxes
    std::string breite = "7";
    bool subDiv = false;
    std::string subBreite = "1", subTex = "0,2";
    std::vector<Segment> verge{}; // empty: verge off
    std::string roadTexture = "road_diffuse.dds", vergeTexture = "verge_diffuse.dds";
};

// Types `c` into a window after its start-up. Throws what the reactions throw.
inline void typeInto(kw::MainWindow &f, const Crossing &c) {
    const int branches = static_cast<int>(c.winkel.size()) + 1;
    for (int j = 2; j <= 6; ++j)
        if (j <= branches) f.angleBox(j)->text = c.winkel[static_cast<std::size_t>(j - 2)];
    for (std::size_t j = 0; j < c.radius.size(); ++j)
        f.radiusBox(static_cast<int>(j) + 1)->text = c.radius[j];
    // Outermost switch last, so each reaction sees its own state.
    f.cboA6enable.setChecked(branches >= 6);
    f.cboA5enable.setChecked(branches >= 5);
    f.cboA4enable.setChecked(branches >= 4);
    f.edtAWinkelExit();
    f.edtBreite.text = c.breite;
    f.edtSubBreite.text = c.subBreite;
    f.edtSubTex.text = c.subTex;
    f.cboSubDiv.setChecked(c.subDiv);
    f.edtTextur1FileName.text = c.roadTexture;
    f.edtRTexFile.text = c.vergeTexture;
    f.cboRenable.setChecked(!c.verge.empty());
    for (std::size_t k = 0; k < c.verge.size(); ++k) {
        if (k > 0) {
            f.spbRandAddClick();
            f.sedRandNr.setValue(static_cast<int>(k) + 1);
        }
        f.edtR1breite.text = c.verge[k].breite;
        f.edtR1Winkel.text = c.verge[k].winkel;
        f.edtR1TexEnde1.text = c.verge[k].ende;
    }
    f.gborRTexExit();
}

// The parameter files in examples/, as they are made.
inline std::vector<Crossing> exampleCrossings() {
    std::vector<Crossing> e;
    {
        Crossing c;
        c.name = "t-kreuzung";
        c.winkel = {"90", "180"};
        c.radius = {"8", "8", "8", "8", "8", "8"};
        c.verge = {{"1,5", "-30", "0,25"}};
        e.push_back(c);
    }
    {
        Crossing c;
        c.name = "x-kreuzung";
        c.winkel = {"90", "90", "90"};
        c.radius = {"10", "10", "10", "10", "10", "10"};
        c.subDiv = true;
        c.subBreite = "0,5";
        c.subTex = "0,1";
        e.push_back(c);
    }
    {
        Crossing c;
        c.name = "y-gabelung";
        c.winkel = {"150", "60"};
        c.radius = {"8", "8", "8", "8", "8", "8"};
        c.verge = {{"1", "-25", "0,3"}};
        e.push_back(c);
    }
    {
        Crossing c;
        c.name = "fuenf-arme";
        c.winkel = {"72", "72", "72", "72"};
        c.radius = {"9", "9", "9", "9", "9", "9"};
        c.breite = "6,5";
        e.push_back(c);
    }
    {
        Crossing c;
        c.name = "sechs-arme";
        c.winkel = {"60", "60", "60", "60", "60"};
        c.radius = {"12", "12", "12", "12", "12", "12"};
        c.breite = "8";
        c.verge = {{"1", "-20", "0,3"}, {"1,5", "-35", "1"}};
        e.push_back(c);
    }
    return e;
}

} // namespace kwtest
