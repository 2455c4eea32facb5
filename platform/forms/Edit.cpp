#include "Edit.h"

#include "Application.h"
#include "CodePageText.h"
#include "SysCodePage.h"

#include <QLineEdit>
#include <QPalette>
#include <QValidator>

// Refuses input that the system code page cannot hold, and has the refusal shown.
class TEdit::Validator : public QValidator {
public:
    explicit Validator(TEdit* edit) : QValidator(nullptr), edit_(edit) {}

    State validate(QString& input, int&) const override {
        const std::optional<char32_t> bad = FirstUnencodable(input, GetACP());
        if (!bad) return Acceptable;
        Application->QueueException(Exception(edit_->Name() + ": " + CodePointName(*bad) +
                                              " cannot be written in code page " + std::to_string(GetACP()) +
                                              "; the input was not taken."));
        return Invalid;
    }

private:
    TEdit* edit_;
};

TEdit::TEdit(TComponent* owner) : TWinControl(owner, new QLineEdit) {
    edit()->setFocusPolicy(Qt::StrongFocus);
    auto* validator = new Validator(this);
    validator->setParent(edit());
    edit()->setValidator(validator);
    QObject::connect(edit(), &QLineEdit::textEdited, edit(),
                     [this](const QString& text) { userEdited(text); });
    SetColor(clWindow);
    SetBounds(0, 0, 121, 21);
}

QLineEdit* TEdit::edit() const { return static_cast<QLineEdit*>(Widget()); }

void TEdit::SetText(const AnsiString& v) {
    text_ = v;
    if (edit() != nullptr) {
        // setText is not validated: shown as it stands even where the code page cannot show
        // a byte (U+FFFD); the validator judges only what the user types.
        edit()->setText(ToUnicode(v));
    }
    Application->DispatchEvent(onChange_, this);
}

void TEdit::userEdited(const QString& text) {
    // The validator let only text that the code page holds through.
    std::optional<AnsiString> bytes = TryFromUnicode(text, GetACP());
    if (!bytes) return;
    text_ = std::move(*bytes);
    Application->DispatchEvent(onChange_, this);
}

bool TEdit::ReadOnly() const { return edit() != nullptr && edit()->isReadOnly(); }

void TEdit::SetReadOnly(bool v) {
    if (edit() != nullptr) edit()->setReadOnly(v);
}

int TEdit::ColorRole() const { return QPalette::Base; }
