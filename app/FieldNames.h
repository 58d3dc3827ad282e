// The window's number boxes by the words a user finds them by ("Radius von Abzweig 6"), so
// that a number that cannot be read is named with its box instead of its text alone, also
// when the box is hidden.
#pragma once

#include "crossing/CrossingParameters.h"
#include "view/Palette.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kw {

class Edit;
class MainWindow;

// One box that holds a number. `index` is the branch (Winkel 2..6, Radius 1..6) or the
// verge segment (1..12) where the box stands for one of several; 0 otherwise.
struct NumberBox {
    enum class Field {
        Breite,
        SubBreite,
        SubTex,
        MinWinkel,
        Winkel,
        Radius,
        TexturLaenge,
        TexturStart,
        TexturEnde,
        RandTexLaenge,
        RandTexStart,
        SegmentBreite,
        SegmentWinkel,
        SegmentEnde
    };
    Field field = Field::Breite;
    int index = 0;
    bool operator==(const NumberBox &) const = default;
};

// "Breite der Fahrbahn", "Winkel von Abzweig 3", "Ende von Randsegment 2", ...
std::string fieldName(NumberBox box);

// A text a run reads as a number, with the box it comes from and whether the window hides
// that box while the inputs are as they are (branch 4 to 6 switched off, subdivision off).
struct NumberRead {
    NumberBox box;
    std::string text;
    bool hidden = false;
};

// Every text a run of `in` reads as a number, in the order it reads them. The verge
// segments are numbers already and are not among them.
std::vector<NumberRead> numbersRead(const CrossingInputs &in);

// `error`, the message a run of `in` failed with, prefixed with the name of the box it
// comes from ("Radius von Abzweig 6 (ausgeblendet): '' ist kein gültiger Gleitkommawert"):
// when the first text of numbersRead(in) that cannot be read gives exactly `error`.
// Nothing when no text explains the error.
std::optional<std::string> namedReadError(const CrossingInputs &in, std::string_view error);

// The text of a box read as a number; a text that cannot be read throws kw::Error with the
// box's name before the usual message.
double readNamed(const std::string &text, char decimalSeparator, NumberBox box);

// The edit box of `form` that holds `box`; for a verge segment the segment editor's box.
Edit &boxOf(MainWindow &form, NumberBox box);

// Every box of `form` whose text a run would fail to read (the segment editor's boxes while
// the verge uses the segment they show), with the error that text gives.
struct UnreadableBox {
    Edit *box = nullptr;
    std::string error;
};
std::vector<UnreadableBox> unreadableBoxes(MainWindow &form);
// Such a box shows this light red ground, and its tooltip says the error.
inline constexpr Rgb kUnreadableBoxColour{255, 205, 205};

} // namespace kw
