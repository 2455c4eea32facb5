// TLabel: a line of text that takes no focus. With AutoSize (the default) its Width and Height
// follow the caption and font: the caption's width as drawn, and the font's line height. An
// ampersand is not drawn and underlines the character after it; two ampersands draw one.
// UI thread only.
#pragma once

#include "Control.h"

class TLabel : public TControl {
public:
    explicit TLabel(TComponent* owner);

    // In the system code page, stored as given.
    const AnsiString& Caption() const { return caption_; }
    void SetCaption(const AnsiString& v);

    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool v);

    // Transparent (default false): draw no background of the label's Color.
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool v);

protected:
    void FontChanged() override;
    int ColorRole() const override;

private:
    class LabelWidget;
    void adjustSize();

    AnsiString caption_;
    bool autoSize_ = true;
    bool transparent_ = false;
};
