/*
 * Lays the editor boxes' current text over a copy of the run's inputs, and computes the picture
 * from such inputs with namedReadError handed along for numbers that fail to read.
 */
#include "app/PreviewInputs.h"

#include "app/FieldNames.h"
#include "app/MainWindow.h"

namespace kw {

CrossingInputs previewInputs(MainWindow &form) {
    CrossingInputs in = form.runInputs();
    // Only a segment the run would use can make the picture unreadable.
    const int slot = form.shownSegment;
    if (in.RandEnabled && slot >= 1 && slot <= in.nSegments) {
        // The reference points into the local copy, so the form's own values stay untouched;
        // segment numbers index directly, from 1.
        Randsegment &s = in.segmente[static_cast<std::size_t>(slot)];
        using F = NumberBox::Field;
        s.Breite = readNamed(form.edtR1breite.text, in.decimalSeparator, {F::SegmentBreite, slot});
        s.Winkel = readNamed(form.edtR1Winkel.text, in.decimalSeparator, {F::SegmentWinkel, slot});
        s.Ende = readNamed(form.edtR1TexEnde1.text, in.decimalSeparator, {F::SegmentEnde, slot});
    }
    return in;
}

PreviewResult windowPreview(const CrossingInputs &in, const std::stop_token &stop) {
    return makePreview(in, stop, namedReadError);
}

} // namespace kw
