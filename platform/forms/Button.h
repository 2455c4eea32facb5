// TButton: a push button. An ampersand in the caption underlines the next character and
// makes it the button's accelerator; two ampersands show one. OnClick runs through
// TApplication::DispatchEvent, so an exception it lets escape is shown in the error box.
// UI thread only.
#pragma once

#include "WinControl.h"

class QPushButton;

class TButton : public TWinControl {
public:
    explicit TButton(TComponent* owner);

    // In the system code page.
    const AnsiString& Caption() const { return caption_; }
    void SetCaption(const AnsiString& v);

    const TNotifyEvent& OnClick() const { return onClick_; }
    void SetOnClick(TNotifyEvent handler) { onClick_ = std::move(handler); }

    // Does what a click does.
    void Click();

private:
    QPushButton* button() const;

    AnsiString caption_;
    TNotifyEvent onClick_;
};
