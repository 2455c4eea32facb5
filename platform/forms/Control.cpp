/*
 * Keeps a control's bounds, parent, visibility, font, colour and hint in fields and copies them to
 * its Qt widget, so they hold even when there is no widget; the enabled state lives in the widget
 * alone. Font changes arrive through font_.OnChange, which also decides whether the control still
 * follows its parent's font.
 */
#include "Control.h"

#include "CodePageText.h"
#include "WinControl.h"

#include <QPalette>

TControl::TControl(TComponent* owner, QWidget* widget) : TComponent(owner), widget_(widget) {
    font_.OnChange = [this] {
        if (!settingParentFont_) parentFont_ = false;
        FontChanged();
    };
}

TControl::~TControl() {
    // Cleared first so that no font change can call into an object being destroyed.
    font_.OnChange = nullptr;
    if (parent_ != nullptr) parent_->removeControl(this);
    delete widget_.data();
}

void TControl::SetBounds(int left, int top, int width, int height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    // A width of -5 stays in width_ while the widget gets 0.
    if (widget_) widget_->setGeometry(left, top, std::max(0, width), std::max(0, height));
}

void TControl::SetParent(TWinControl* parent) {
    if (parent == parent_) return;
    if (parent_ != nullptr) parent_->removeControl(this);
    parent_ = parent;
    if (widget_) {
        widget_->setParent(parent != nullptr ? parent->Widget() : nullptr);
        widget_->setGeometry(left_, top_, std::max(0, width_), std::max(0, height_));
        // Qt hides a widget when its parent changes, so visibility is applied again. Without a
        // parent it would show as a window of its own.
        widget_->setVisible(visible_ && parent != nullptr);
    }
    if (parent_ != nullptr) {
        parent_->insertControl(this);
        if (parentFont_) parentFontChanged();
    }
}

void TControl::SetVisible(bool v) {
    visible_ = v;
    if (widget_ && (parent_ != nullptr || !v)) widget_->setVisible(v);
}

// Qt also reports false while an ancestor is disabled, so this can differ from the last
// SetEnabled.
bool TControl::Enabled() const { return widget_ ? widget_->isEnabled() : false; }

void TControl::SetEnabled(bool v) {
    if (widget_) widget_->setEnabled(v);
}

void TControl::SetParentFont(bool v) {
    parentFont_ = v;
    if (v) parentFontChanged();
}

void TControl::parentFontChanged() {
    if (!parentFont_ || parent_ == nullptr) return;
    // While this is set, an OnChange from the assignment leaves parentFont_ alone; otherwise
    // copying the parent's font would end the following of it.
    settingParentFont_ = true;
    font_ = parent_->Font();
    settingParentFont_ = false;
}

void TControl::FontChanged() {
    if (!widget_) return;
    widget_->setFont(font_.ToQFont());
    QPalette palette = widget_->palette();
    const QColor text = ColorToQColor(font_.Color());
    // The font's colour is the text of an enabled control; a disabled one keeps the
    // style's greyed text, so that the user sees which buttons work.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::ButtonText, text);
    }
    widget_->setPalette(palette);
}

void TControl::SetColor(TColor v) {
    color_ = v;
    const int role = ColorRole();
    if (!widget_ || role == QPalette::NoRole) return;
    QPalette palette = widget_->palette();
    palette.setColor(static_cast<QPalette::ColorRole>(role), ColorToQColor(v));
    widget_->setPalette(palette);
    widget_->setAutoFillBackground(role == QPalette::Window);
}

int TControl::ColorRole() const { return QPalette::NoRole; }

void TControl::SetHint(const AnsiString& v) {
    hint_ = v;
    applyHint();
}

void TControl::SetShowHint(bool v) {
    showHint_ = v;
    applyHint();
}

void TControl::applyHint() {
    // Qt shows no tip for an empty text, so this also switches the hint off.
    if (widget_) widget_->setToolTip(showHint_ ? ToUnicode(hint_) : QString());
}
