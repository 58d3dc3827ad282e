// The switches over the pictures and where the pictures stand, the same in every window: the
// modes (top view, 3D, both side by side), the height exaggeration and the start view, with
// their texts and tooltips (UTF-8), the sizes of the area in pixels at 96 dpi, and the rule
// that sets the switches in rows.
#pragma once

#include "view/Labels.h"

#include <cstddef>
#include <string>
#include <vector>

namespace kw {

enum class PreviewMode { Top, ThreeD, SideBySide };

struct SwitchText {
    const char *text;
    const char *toolTip;
};

// In the order of PreviewMode.
inline constexpr SwitchText kPreviewModeSwitches[] = {
    {"Draufsicht", "Die Kreuzung von oben"},
    {"3D", "Die Kreuzung räumlich, mit Neigungen und Höhen des Randes"},
    {"Nebeneinander", "Draufsicht und 3D nebeneinander (bei breitem Fenster)"},
};
// The 3D switch where no 3D view can be made; its tooltip is the reason and this.
inline constexpr const char *kNo3DSwitchText = "3D nicht verfügbar";
inline constexpr const char *kNo3DTopViewStays = " Die Draufsicht bleibt.";

inline constexpr SwitchText kHeightsLabel = {"Höhen ",
                                             "Höhen überhöht zeichnen, damit flache Ränder sichtbar werden"};
// The switch of one of kHeightScales: "×2", and what it does.
std::string heightSwitchText(double scale);
std::string heightSwitchToolTip(double scale);

inline constexpr const char *kStartViewText = "Startansicht";
// `key` is the start view's key as the system names it.
std::string startViewToolTip(const std::string &key);

// What the 3D view says of itself in its tooltip: what the mouse does there.
inline constexpr const char *kView3DToolTip = "Linke Maustaste: drehen · rechte oder mittlere Maustaste: "
                                              "verschieben · Mausrad: zoomen · Doppelklick: ganze Kreuzung "
                                              "zeigen";

struct PreviewAreaSizes {
    // Side by side only from this width on, so that neither view gets too narrow to read.
    static constexpr int kSideBySideMinWidth = 760;
    static constexpr int kSwitchHeight = 24; // one row of switches
    static constexpr int kGroupGap = 14;     // before the heights and the start view
    static constexpr int kGap = 6;
};

// The switches side by side, each as wide as its text asks; a group that does not fit the
// row any more starts the next one, so that no word is ever cut however narrow the place.
// `groups` holds each group's widths (an empty group is hidden and takes no place); the
// groups from `spacedFrom` on stand kGroupGap apart from what is before them on their row.
// Returns one rectangle per width, in order, and the rows' height in `height`.
std::vector<WidgetRect> placeSwitchRows(const std::vector<std::vector<int>> &groups, std::size_t spacedFrom,
                                        int width, int &height);

} // namespace kw
