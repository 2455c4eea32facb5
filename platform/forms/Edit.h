// TEdit: a one-line text box. Text is bytes in the system code page, shown literally (an
// ampersand is an ampersand). What the user types is turned into the system code page as
// typed; input holding a character that the code page cannot hold is refused as a whole and
// the refusal is shown in the error box ("Edit1: U+00E9 cannot be written in code page 936;
// the input was not taken."), so nothing is ever stored as '?'. UI thread only.
#pragma once

#include "WinControl.h"

class QLineEdit;

class TEdit : public TWinControl {
public:
    explicit TEdit(TComponent* owner);

    const AnsiString& Text() const { return text_; }
    void SetText(const AnsiString& v);

    // OnChange: after the text changed, by the user or by SetText.
    void SetOnChange(TNotifyEvent handler) { onChange_ = std::move(handler); }

    bool ReadOnly() const;
    void SetReadOnly(bool v);

protected:
    int ColorRole() const override;

private:
    class Validator;
    QLineEdit* edit() const;
    void userEdited(const QString& text);

    AnsiString text_;
    TNotifyEvent onChange_;
};
