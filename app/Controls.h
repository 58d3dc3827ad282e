// The window's controls as plain state. They stand in for a widget toolkit: the logic of
// the window reads and writes them, tests inspect them, and the Qt view mirrors them on
// screen and feeds the user's input back into them.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kw {

class Control {
  public:
    explicit Control(std::string name, Control *parent = nullptr) : name_(std::move(name)), parent_(parent) {}
    virtual ~Control() = default;
    Control(const Control &) = delete;
    Control &operator=(const Control &) = delete;

    const std::string &name() const { return name_; }
    Control *parent() const { return parent_; }

    // The control's own flags, as the program set them.
    bool visible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool e) { enabled_ = e; }

    // What the user gets: a control is seen only while it and every container around it
    // are visible, and usable only while it and every container around it are enabled.
    bool showing() const { return visible_ && (!parent_ || parent_->showing()); }
    bool usable() const { return enabled_ && (!parent_ || parent_->usable()); }

  private:
    std::string name_;
    Control *parent_;
    bool visible_ = true;
    bool enabled_ = true;
};

// Panels and group boxes: containers whose visible and enabled states apply to everything
// inside them.
class Container : public Control {
  public:
    using Control::Control;
    std::string caption;
};

class Label : public Control {
  public:
    using Control::Control;
    std::string caption;
};

class Button : public Control {
  public:
    using Control::Control;
    std::string caption;
    bool takesFocus = true; // the flat segment buttons never take the focus
};

class Edit : public Control {
  public:
    using Control::Control;
    std::string text;
};

// A check box whose click reaction runs on every change of its state, whether the user
// clicked it or the program set it, and only then.
class CheckBox : public Control {
  public:
    using Control::Control;
    std::string caption;
    bool checked() const { return checked_; }
    void setChecked(bool c) {
        if (c == checked_) return;
        checked_ = c;
        if (onClick) onClick();
    }
    std::function<void()> onClick;

  private:
    bool checked_ = false;
};

// A spin edit for whole numbers. Its value is its text read as a whole number; a text that
// is not one reads as the lower bound. Every change of the text runs the change reaction.
class SpinEdit : public Control {
  public:
    using Control::Control;
    int minValue = 1;
    int maxValue = 1;
    const std::string &text() const { return text_; }
    void setText(std::string t) {
        if (t == text_) return;
        text_ = std::move(t);
        if (onChange) onChange();
    }
    int value() const;
    void setValue(int v) { setText(std::to_string(v)); }
    // Leaving the box puts a value outside the bounds back onto the nearest bound (when the
    // bounds differ).
    void clampToBounds();
    std::function<void()> onChange;

  private:
    std::string text_ = "1";
};

class Memo : public Control {
  public:
    using Control::Control;
    std::vector<std::string> lines;
    int selStart = 0;
    int selLength = 0;
};

} // namespace kw
