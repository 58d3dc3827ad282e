// The texts over the top view (notes, scale bar, busy note, message, branch numbers): where
// each stands, inside the pane and apart from the others. The toolkit measures its texts
// through TextMeasure and paints the labels where they are placed; the rules of placing live
// here once for every window.
#pragma once

#include "view/Arrows.h"
#include "view/Labels.h"
#include "view/Messages.h"

#include <functional>
#include <string>
#include <vector>

namespace kw {

// Labels keep this distance from the pane's edge and from each other, in pixels.
inline constexpr double kPreviewLabelEdge = 3;
inline constexpr double kPreviewLabelGap = 2;
// The light outline around the scale bar and its text.
inline constexpr double kScaleBarHalo = 2.5;
// A branch number's disc with its light ring.
inline constexpr double kBranchBadgeRadius = kArrowLabelRadius + 2;

// The window's text face, and the larger one of a message shown in place of a picture.
enum class LabelFont { Normal, Message };

// What the toolkit tells about its texts, in pixels; texts are UTF-8.
struct TextMeasure {
    // Width and height of one line of `text`.
    std::function<WidgetRect(const std::string &text, LabelFont font)> lineSize;
    // The rectangle `text` covers when it is wrapped at word boundaries into `area`,
    // standing at its top left, or centred both ways when `centred`.
    std::function<WidgetRect(const WidgetRect &area, const std::string &text, LabelFont font, bool centred)>
        wrapped;
    // From one line's baseline to the next.
    std::function<double(LabelFont font)> lineSpacing;
};

// The scale bar: the longest round length (1, 2 or 5 times a power of ten) that fits about
// 100 pixels (a third of a narrow pane), with a decimal comma; no length when the view has
// no scale.
struct ScaleBarLength {
    double metres = 0;
    double pixels = 0;
    std::string text;
};
ScaleBarLength scaleBarLength(double scale, double paneWidth);

// Where the notes stand (text only, without their light box): top left, wrapped to the
// pane's width, at most two fifths of the pane in whole lines and never below `maxBottom`.
// `pane` is the whole pane, at the origin.
WidgetRect previewNotesRect(const std::string &notes, const WidgetRect &pane, double maxBottom,
                            const TextMeasure &measure);

struct PreviewLabel {
    enum class Kind { Notes, ScaleBar, Busy, Message, Branch };
    Kind kind;
    std::string text;
    WidgetRect rect; // what it covers, halo and box included
};

// What the labels are placed for.
struct PreviewLabelScene {
    double width = 0, height = 0; // the pane
    double scale = 0;             // pixels per metre
    bool hasPicture = false;
    bool computing = false;
    std::string message; // shown in place of a picture
    std::string notes;   // one a line
    std::vector<ArrowMark> arrows;
};

// The labels in painting order: scale bar, busy note, then the message (without a picture)
// or the notes and the branch numbers. Every label lies inside the pane and no two overlap.
std::vector<PreviewLabel> placePreviewLabels(const PreviewLabelScene &scene, const TextMeasure &measure);

} // namespace kw
