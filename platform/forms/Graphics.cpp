/*
 * Turns stored colour and font values into the QColor and QFont that Qt draws with. Each TFont
 * setter stores its value and then goes through changed(), so whoever hooks OnChange can build a
 * new QFont with ToQFont(). The family name passes into the QFont as stored; substitutions, which
 * Qt keeps for the whole process, supply a font where the Windows one is absent.
 */
#include "Graphics.h"

#include "CodePageText.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPalette>

#include <cmath>

QColor ColorToQColor(TColor color) {
    if ((color & clSystemColor) == 0) {
        // Red sits in the low byte: clMaroon, 0x000080, becomes QColor(128, 0, 0) and clNavy,
        // 0x800000, becomes QColor(0, 0, 128).
        return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    }
    const QPalette palette = QApplication::palette();
    switch (color) {
        case clWindow:
            return palette.color(QPalette::Base);
        case clWindowText:
            return palette.color(QPalette::WindowText);
        case clBtnText:
            return palette.color(QPalette::ButtonText);
        case clHighlight:
            return palette.color(QPalette::Highlight);
        case clHighlightText:
            return palette.color(QPalette::HighlightedText);
        case clBtnFace:
        default:
            return palette.color(QPalette::Window);
    }
}

TFont::TFont() = default;

// Leaves OnChange empty, so that changing the copy does not notify the owner of the original.
TFont::TFont(const TFont& other)
    : charset_(other.charset_),
      color_(other.color_),
      height_(other.height_),
      name_(other.name_),
      style_(other.style_) {}

TFont& TFont::operator=(const TFont& other) {
    if (this == &other) return *this;
    charset_ = other.charset_;
    color_ = other.color_;
    height_ = other.height_;
    name_ = other.name_;
    style_ = other.style_;
    changed();
    return *this;
}

void TFont::SetCharset(TFontCharset v) {
    charset_ = v;
    changed();
}
void TFont::SetColor(TColor v) {
    color_ = v;
    changed();
}
void TFont::SetHeight(int v) {
    height_ = v;
    changed();
}
void TFont::SetName(const AnsiString& v) {
    name_ = v;
    changed();
}
void TFont::SetStyle(TFontStyles v) {
    style_ = v;
    changed();
}

// The default height -11 gives 8.25, so 8 points; SetSize(8) gives 10.67 and stores -11 again. A
// positive cell height comes out as a negative size: 16 gives -12.
int TFont::Size() const { return static_cast<int>(std::lround(-height_ * 72.0 / 96.0)); }
void TFont::SetSize(int points) { SetHeight(-static_cast<int>(std::lround(points * 96.0 / 72.0))); }

bool TFont::operator==(const TFont& other) const {
    return charset_ == other.charset_ && color_ == other.color_ && height_ == other.height_ &&
           name_ == other.name_ && style_ == other.style_;
}

// Runs even when a setter is given the value already held, so a handler that calls a setter on the
// same font would recurse.
void TFont::changed() {
    if (OnChange) OnChange();
}

QFont TFont::ToQFont() const {
    QFont font(ToUnicode(name_));
    const auto has = [this](TFontStyle s) { return (style_ & static_cast<TFontStyles>(s)) != 0; };
    font.setBold(has(TFontStyle::fsBold));
    font.setItalic(has(TFontStyle::fsItalic));
    font.setUnderline(has(TFontStyle::fsUnderline));
    font.setStrikeOut(has(TFontStyle::fsStrikeOut));
    if (height_ < 0) {
        font.setPixelSize(-height_);
    } else if (height_ > 0) {
        // A cell height: scale the em size so that ascent + descent comes out at it.
        font.setPixelSize(height_);
        const qreal cell = QFontMetricsF(font).height();
        // If the font measures 19 high at 16 pixels, 16 * 16 / 19 gives 13 pixels, whose line
        // height comes near 16. The lower bound of 1 keeps the pixel size above 0, which Qt
        // refuses.
        if (cell > 0) font.setPixelSize(std::max(1, static_cast<int>(std::lround(height_ * height_ / cell))));
    }
    return font;
}

void InstallFontSubstitutions() {
    const QString ming = QStringLiteral("AR PL UMing TW");
    for (const char16_t* name : {u"新細明體", u"細明體", u"PMingLiU", u"MingLiU"}) {
        QFont::insertSubstitution(QString::fromUtf16(name), ming);
    }
    for (const char16_t* name : {u"MS Sans Serif", u"MS Shell Dlg", u"MS Shell Dlg 2"}) {
        QFont::insertSubstitution(QString::fromUtf16(name), QStringLiteral("DejaVu Sans"));
    }
}
