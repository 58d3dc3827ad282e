// Where every control of the form stands, as one table that each window's toolkit reads:
// the kind of widget, the control it shows, the static texts (field names, units,
// headings), the place and size in the form's pixels relative to the container it sits
// in, the face size, a button's picture and reaction, and the words a screen reader and a
// tooltip give a control without a caption. The rows come in tab order, which is also the
// order the widgets are created in; a container's row comes before the rows inside it.
#pragma once

#include "app/MainWindow.h"

#include <functional>
#include <string>
#include <vector>

namespace kw {

// The pictures of the buttons; each toolkit draws them its own way.
enum class ButtonPicture {
    None,
    SaveToDisk,
    RunFilm,
    OpenFolder,
    Plus,
    Minus,
    LoadDocument,
    SaveDocument,
    Document,
    Info
};

struct FormRect {
    int x = 0, y = 0, w = 0, h = 0;
};

struct FormItem {
    enum class Kind {
        GroupBox, // a container with a frame and a caption
        Panel,    // a container without either
        Text,     // a static text: field name, unit; its width follows its words
        Heading,  // a static text in the bold face
        Edit,
        Label, // a label control of the form
        Check,
        Button,
        Spin, // the segment number with its arrows
    };
    Kind kind = Kind::Text;
    Control *control = nullptr;  // none for a static text
    Container *parent = nullptr; // none: the window itself
    std::string text;            // a static text's words (UTF-8)
    FormRect rect;               // a static text's width is 0: it follows its words
    int pointSize = 0;           // 0: the window's face
    ButtonPicture picture = ButtonPicture::None;
    std::function<void()> action;
    std::string accessibleName; // also the tooltip
    std::string placeholder;    // shown in an empty box
    std::string toolTip;        // a box's tooltip
};

// The window's sizes, in the form's pixels. The inputs keep the form's own width and height;
// the preview takes what lies right of them; the memo spans the whole bottom edge below them
// and takes what height the window has beyond them.
struct FormSizes {
    static constexpr int kFormWidth = 683;
    static constexpr int kPreviewWidth = 480;
    static constexpr int kPreviewMinWidth = 160;
    static constexpr int kWindowWidth = kFormWidth + kPreviewWidth;
    static constexpr int kSplinesTop = 466; // the splines group spans the three columns below them
    static constexpr int kSplinesHeight = 84;
    static constexpr int kBottomRowTop = kSplinesTop + kSplinesHeight + 4;
    static constexpr int kInputsBottom = kBottomRowTop + 30; // the bottom row of buttons ends here
    static constexpr int kMemoHeight = 65;                   // at the window's first and smallest height
    static constexpr int kPreviewMargin = 8;                 // around the preview, above the memo
    static constexpr int kMemoTop = kInputsBottom + kPreviewMargin;
    static constexpr int kDefaultHeight = kMemoTop + kMemoHeight;
    // Per cent of a taller window's extra height that the preview gets; the memo takes the rest.
    static constexpr int kPreviewShareOfExtraHeight = 75;
    static constexpr int kMinWidth = kFormWidth + kPreviewMinWidth + kPreviewMargin;
    static constexpr int kEditHeight = 24; // boxes, value labels and static texts
    static constexpr int kCheckHeight = 22;
    static constexpr int kHeadingHeight = 18;
    // The window's face and the larger one of the file name, the verge switch and the groups.
    static constexpr int kFormPoints = 8;
    static constexpr int kLargePoints = 10;
};

// Where the memo starts in a window whose inside is `height` high: height beyond the smallest
// goes mostly to the preview, the rest to the memo below it.
constexpr int memoTopFor(int height) {
    const int extra = height > FormSizes::kDefaultHeight ? height - FormSizes::kDefaultHeight : 0;
    return FormSizes::kMemoTop + extra * FormSizes::kPreviewShareOfExtraHeight / 100;
}

// The rows of `form`'s window, in tab order; the actions call `form`'s handlers.
std::vector<FormItem> formLayout(MainWindow &form);

} // namespace kw
