/*
 * Wraps a QPushButton so that a user's click and a call to Click() take the same path into
 * Application->DispatchEvent.
 */
#include "Button.h"

#include "Application.h"
#include "CodePageText.h"

#include <QPushButton>

TButton::TButton(TComponent* owner) : TWinControl(owner, new QPushButton) {
    button()->setAutoDefault(false);
    button()->setFocusPolicy(Qt::StrongFocus);
    // The button is also the context object, so the connection ends with it.
    QObject::connect(button(), &QPushButton::clicked, button(), [this] { Click(); });
    SetBounds(0, 0, 75, 25);
}

QPushButton* TButton::button() const { return static_cast<QPushButton*>(Widget()); }

void TButton::SetCaption(const AnsiString& v) {
    caption_ = v;
    if (button() != nullptr) button()->setText(ToUnicode(v));
}

void TButton::Click() { Application->DispatchEvent(onClick_, this); }
