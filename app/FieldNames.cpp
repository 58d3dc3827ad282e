/*
 * Lists the texts of the number boxes in reading order, tries each with StrToFloatLocal and words
 * a failure with its box's name. numbersRead supplies the list to namedReadError, which explains
 * one message, and to unreadableBoxes, which collects the failing boxes of a window; readError is
 * the test they share. fieldName and boxOf map the same NumberBox to words and to a control, so a
 * new Field needs a case in both.
 */
#include "app/FieldNames.h"

#include "app/MainWindow.h"
#include "base/Errors.h"
#include "base/Numbers.h"

namespace kw {
namespace {

using Field = NumberBox::Field;

// The error reading `text` gives, nothing when it reads.
std::optional<std::string> readError(const std::string &text, char decimalSeparator) {
    // The parsed number is dropped, since only success matters here. An exception that is not an
    // Error passes on to the caller.
    try {
        StrToFloatLocal(text, decimalSeparator);
        return std::nullopt;
    } catch (const Error &e) {
        return std::string(e.what());
    }
}

std::string withName(const NumberRead &n, std::string_view error) {
    return fieldName(n.box) + (n.hidden ? " (ausgeblendet): " : ": ") + std::string(error);
}

} // namespace

std::string fieldName(NumberBox box) {
    // Both endings are built for any field; those that exist only once ignore them. Index 3 gives
    // " von Abzweig 3".
    const std::string branch = " von Abzweig " + std::to_string(box.index);
    const std::string segment = " von Randsegment " + std::to_string(box.index);
    switch (box.field) {
    case Field::Breite:
        return "Breite der Fahrbahn";
    case Field::SubBreite:
        return "Breite der Unterteilung";
    case Field::SubTex:
        return "Texturbreite der Unterteilung";
    case Field::MinWinkel:
        return "Winkel für Unterteilung";
    case Field::Winkel:
        return "Winkel" + branch;
    case Field::Radius:
        return "Radius" + branch;
    case Field::TexturLaenge:
        return "Länge der Fahrbahntextur";
    case Field::TexturStart:
        return "Start der Fahrbahntextur";
    case Field::TexturEnde:
        return "Ende der Fahrbahntextur";
    case Field::RandTexLaenge:
        return "Länge der Randtextur";
    case Field::RandTexStart:
        return "Start der Randtextur";
    case Field::SegmentBreite:
        return "Breite" + segment;
    case Field::SegmentWinkel:
        return "Winkel" + segment;
    case Field::SegmentEnde:
        return "Ende" + segment;
    }
    // Every enumerator returns above, so only a value outside the enumeration gets here and gives
    // an empty name.
    return {};
}

// The order of the layout's reading steps: road, angles of the branches that are on, all
// six radii, road texture, and the verge's texture while the verge is on.
std::vector<NumberRead> numbersRead(const CrossingInputs &in) {
    std::vector<NumberRead> out;
    // The hidden flag changes nothing but the wording of a message: a hidden text is listed and
    // tested like the others.
    const auto add = [&out](Field f, int index, const std::string &text, bool hidden = false) {
        out.push_back({{f, index}, text, hidden});
    };
    add(Field::Breite, 0, in.Breite);
    add(Field::SubBreite, 0, in.SubBreite, !in.SubDiv);
    add(Field::SubTex, 0, in.SubTex, !in.SubDiv);
    add(Field::MinWinkel, 0, in.minWinkel);
    // The loop ends at the first branch that is off: once branchOn(4) is false, the angles of 5
    // and 6 are left out, whatever their own switches say.
    for (int j = 2; j <= 6 && in.branchOn(j); ++j)
        add(Field::Winkel, j, in.Winkel[static_cast<std::size_t>(j)]);
    // Unlike the angles, the radii of switched-off branches stay in the list and are only marked
    // as hidden.
    for (int j = 1; j <= 6; ++j)
        add(Field::Radius, j, in.Radius[static_cast<std::size_t>(j)], !in.branchOn(j));
    add(Field::TexturLaenge, 0, in.TexturLaenge);
    add(Field::TexturStart, 0, in.TexturStart);
    add(Field::TexturEnde, 0, in.TexturEnde);
    if (in.RandEnabled) {
        add(Field::RandTexLaenge, 0, in.RandTexLaenge);
        add(Field::RandTexStart, 0, in.RandTexStart);
    }
    return out;
}

std::optional<std::string> namedReadError(const CrossingInputs &in, std::string_view error) {
    for (const NumberRead &n : numbersRead(in)) {
        const std::optional<std::string> e = readError(n.text, in.decimalSeparator);
        if (!e) continue;
        // A run fails at its first unreadable text. If that text gives another message, the error
        // came from elsewhere, and searching on could name the wrong box. When two boxes hold the
        // same bad text, the earlier one is named.
        if (*e != error) return std::nullopt;
        return withName(n, error);
    }
    return std::nullopt;
}

double readNamed(const std::string &text, char decimalSeparator, NumberBox box) {
    try {
        return StrToFloatLocal(text, decimalSeparator);
    } catch (const Error &e) {
        // The message uses only the box and the hidden flag, so this path never adds
        // "(ausgeblendet)".
        throw Error(withName({box, text, false}, e.what()));
    }
}

Edit &boxOf(MainWindow &form, NumberBox box) {
    switch (box.field) {
    case Field::Breite:
        return form.edtBreite;
    case Field::SubBreite:
        return form.edtSubBreite;
    case Field::SubTex:
        return form.edtSubTex;
    case Field::MinWinkel:
        return form.edtMinPhi;
    case Field::Winkel:
        // The index must be a branch that has such a box, 2 to 6 here and 1 to 6 for the radius;
        // otherwise the lookup gives null and is dereferenced.
        return *form.angleBox(box.index);
    case Field::Radius:
        return *form.radiusBox(box.index);
    case Field::TexturLaenge:
        return form.edtTextur1Laenge;
    case Field::TexturStart:
        return form.edtTexStart;
    case Field::TexturEnde:
        return form.EdtTexEnde;
    case Field::RandTexLaenge:
        return form.edtRTexLaenge;
    case Field::RandTexStart:
        return form.edtR1TexStart1;
    // The segment fields ignore the index, because one set of boxes serves whichever segment is
    // shown.
    case Field::SegmentBreite:
        return form.edtR1breite;
    case Field::SegmentWinkel:
        return form.edtR1Winkel;
    case Field::SegmentEnde:
        return form.edtR1TexEnde1;
    }
    return form.edtBreite;
}

std::vector<UnreadableBox> unreadableBoxes(MainWindow &form) {
    const CrossingInputs in = form.runInputs();
    std::vector<NumberRead> read = numbersRead(in);
    // numbersRead leaves the segments out, so the editor's three boxes are added here, but only if
    // the shown segment is among the first nSegments.
    if (in.RandEnabled && form.shownSegment >= 1 && form.shownSegment <= in.nSegments)
        for (const Field f : {Field::SegmentBreite, Field::SegmentWinkel, Field::SegmentEnde}) {
            const NumberBox box{f, form.shownSegment};
            read.push_back({box, boxOf(form, box).text, false});
        }
    std::vector<UnreadableBox> out;
    for (const NumberRead &n : read)
        if (std::optional<std::string> e = readError(n.text, in.decimalSeparator))
            out.push_back({&boxOf(form, n.box), std::move(*e)});
    // The pointers lead to the form's own controls, so the result must not outlive the form.
    return out;
}

} // namespace kw
