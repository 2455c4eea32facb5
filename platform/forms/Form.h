// TForm: a top-level window. Left, Top, Width and Height are those of the outer window, frame
// included (the client area is what the frame leaves); the controls of the form stand in its
// client area. A form is usually made by TApplication::CreateForm, and a form class built
// from a stored layout calls ReadLayout (LayoutReader.h) in its constructor's body.
// Closing the application's main form ends TApplication::Run. UI thread only.
#pragma once

#include "WinControl.h"

class TForm : public TWinControl {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;  // destroys the owned components before the window

    // The window title, in the system code page.
    const AnsiString& Caption() const { return caption_; }
    void SetCaption(const AnsiString& v);

    void SetBounds(int left, int top, int width, int height) override;

    void Show();
    void SetVisible(bool v) override;
    // Hides the window; for the main form this ends TApplication::Run.
    void Close();

    // Stored settings kept as given; they change nothing on screen (drawing is always at
    // 96 pixels per inch).
    int PixelsPerInch() const { return pixelsPerInch_; }
    void SetPixelsPerInch(int v) { pixelsPerInch_ = v; }
    int TextHeight() const { return textHeight_; }
    void SetTextHeight(int v) { textHeight_ = v; }
    bool OldCreateOrder() const { return oldCreateOrder_; }
    void SetOldCreateOrder(bool v) { oldCreateOrder_ = v; }

protected:
    int ColorRole() const override;

private:
    class Window;
    friend class Window;
    void closed();
    void applyClientSize();

    AnsiString caption_;
    int pixelsPerInch_ = 96;
    int textHeight_ = 13;
    bool oldCreateOrder_ = false;
};
