/*
 * Keeps a parent's children in two lists: all of them in insertion order, and those that are
 * TWinControls in tab order. Inserting, removing or moving a control changes the second list and
 * then links the Qt focus chain anew from it. A control's tab order is thus its index in that
 * list; a number is stored only while there is no parent.
 */
#include "WinControl.h"

#include <algorithm>

TWinControl::TWinControl(TComponent* owner, QWidget* widget) : TControl(owner, widget) {}

TWinControl::~TWinControl() {
    // Children stay components of their owner; they only lose their place in this control.
    const std::vector<TControl*> children = controls_;
    for (TControl* child : children) child->parent_ = nullptr;
    controls_.clear();
    tabList_.clear();
}

void TWinControl::insertControl(TControl* control) {
    controls_.push_back(control);
    if (auto* win = dynamic_cast<TWinControl*>(control)) {
        tabList_.push_back(win);
        if (win->pendingTabOrder_ >= 0) {
            const int wanted = win->pendingTabOrder_;
            win->pendingTabOrder_ = -1;
            // Parent() must already give this control here; were it still null, SetTabOrder would
            // only put the number back into pendingTabOrder_.
            win->SetTabOrder(wanted);
            return;
        }
        updateFocusChain();
    }
}

void TWinControl::removeControl(TControl* control) {
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
    tabList_.erase(std::remove(tabList_.begin(), tabList_.end(), control), tabList_.end());
    updateFocusChain();
}

int TWinControl::TabOrder() const {
    if (Parent() == nullptr) return pendingTabOrder_;
    const auto& list = Parent()->tabList_;
    return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

void TWinControl::SetTabOrder(int v) {
    TWinControl* parent = Parent();
    if (parent == nullptr) {
        pendingTabOrder_ = std::max(0, v);
        return;
    }
    auto& list = parent->tabList_;
    // The control is taken out first, so the limit below counts only the others. With b1, e1, b2,
    // moving b2 to 0 leaves b1, e1 and then gives b2, b1, e1; a value of 9 is cut to 2, the end.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    const auto place = std::clamp<std::ptrdiff_t>(v, 0, static_cast<std::ptrdiff_t>(list.size()));
    list.insert(list.begin() + place, this);
    parent->updateFocusChain();
}

void TWinControl::SetTabStop(bool v) {
    tabStop_ = v;
    if (Widget() == nullptr) return;
    Qt::FocusPolicy policy = Widget()->focusPolicy();
    // A widget with Qt::NoFocus matches neither condition, so TabStop never makes it focusable.
    if (v && policy == Qt::ClickFocus) Widget()->setFocusPolicy(Qt::StrongFocus);
    if (!v && (policy == Qt::StrongFocus || policy == Qt::TabFocus)) Widget()->setFocusPolicy(Qt::ClickFocus);
}

void TWinControl::updateFocusChain() {
    QWidget* previous = nullptr;
    for (TWinControl* control : tabList_) {
        QWidget* widget = control->Widget();
        if (widget == nullptr) continue;
        if (previous != nullptr) QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

bool TWinControl::Focused() const { return Widget() != nullptr && Widget()->hasFocus(); }

void TWinControl::SetFocus() {
    if (Widget() != nullptr) Widget()->setFocus(Qt::OtherFocusReason);
}

void TWinControl::FontChanged() {
    TControl::FontChanged();
    for (TControl* child : controls_) child->parentFontChanged();
}
