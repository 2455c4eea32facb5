// TControl: a component with a place on a form, standing on one Qt widget that it owns.
// Bounds are pixels in the parent's client area. Texts are bytes in the system code page.
// The control's font is its parent's while ParentFont is true (the default); setting any part
// of Font makes ParentFont false, as the platform does. UI thread only.
#pragma once

#include "Component.h"
#include "Graphics.h"

#include <QPointer>
#include <QWidget>

class TWinControl;

class TControl : public TComponent {
public:
    ~TControl() override;  // leaves the parent and deletes the widget

    int Left() const { return left_; }
    void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
    int Top() const { return top_; }
    void SetTop(int v) { SetBounds(left_, v, width_, height_); }
    int Width() const { return width_; }
    void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
    int Height() const { return height_; }
    void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
    virtual void SetBounds(int left, int top, int width, int height);

    // The control whose client area holds this one; null until set. Setting it re-parents
    // the widget and, with ParentFont, takes the new parent's font.
    TWinControl* Parent() const { return parent_; }
    virtual void SetParent(TWinControl* parent);

    bool Visible() const { return visible_; }
    // A control shows once it has a parent; a form (no parent) shows or hides its window.
    virtual void SetVisible(bool v);
    bool Enabled() const;
    void SetEnabled(bool v);

    TFont& Font() { return font_; }
    const TFont& Font() const { return font_; }
    void SetFont(const TFont& font) { font_ = font; }
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool v);

    TColor Color() const { return color_; }
    void SetColor(TColor v);

    // Tooltip text, shown when ShowHint is true (default false).
    const AnsiString& Hint() const { return hint_; }
    void SetHint(const AnsiString& v);
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool v);

    // The widget the control stands on (for tests and the layer above Qt); owned by the
    // control, null after Qt has deleted it with its parent.
    QWidget* Widget() const { return widget_; }

protected:
    // Takes ownership of `widget`.
    TControl(TComponent* owner, QWidget* widget);

    // After the font (own or parent's) changed: applies it to the widget. Overrides call
    // this first.
    virtual void FontChanged();
    // The colour role that Color paints; QPalette::NoRole leaves the colour to the style.
    virtual int ColorRole() const;

private:
    friend class TWinControl;
    void parentFontChanged();
    void applyHint();

    QPointer<QWidget> widget_;
    TWinControl* parent_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true;
    TFont font_;
    bool parentFont_ = true;
    bool settingParentFont_ = false;
    TColor color_ = clBtnFace;
    AnsiString hint_;
    bool showHint_ = false;
};
