// Colours and fonts of controls. TColor is 0x00BBGGRR for a plain colour, or a system colour
// (clBtnFace, clWindowText, ...) taken from the application's palette when drawn. TFont holds
// a font as the layout and the program see it: a name in the system code page, a height in
// pixels at 96 pixels per inch, a style set, a colour and a character set (kept, not used for
// drawing). UI thread only.
#pragma once

#include "AnsiString.h"

#include <cstdint>
#include <functional>

class QColor;
class QFont;

using TColor = std::int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clWhite = 0xFFFFFF;
// System colours: a flag bit and a role number.
inline constexpr TColor clSystemColor = static_cast<TColor>(0x80000000u);
inline constexpr TColor clWindow = clSystemColor | 5;
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clBtnFace = clSystemColor | 15;
inline constexpr TColor clBtnText = clSystemColor | 18;
inline constexpr TColor clHighlight = clSystemColor | 13;
inline constexpr TColor clHighlightText = clSystemColor | 14;

// The colour to draw with; system colours come from QApplication::palette().
QColor ColorToQColor(TColor color);

using TFontCharset = std::uint8_t;
inline constexpr TFontCharset ANSI_CHARSET = 0;
inline constexpr TFontCharset DEFAULT_CHARSET = 1;
inline constexpr TFontCharset GB2312_CHARSET = 134;
inline constexpr TFontCharset CHINESEBIG5_CHARSET = 136;

enum class TFontStyle : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
// A set of TFontStyle values, as their bits.
using TFontStyles = std::uint8_t;

class TFont {
public:
    TFont();
    TFont(const TFont& other);             // copies the value, not the change handler
    TFont& operator=(const TFont& other);  // assigns the value and calls OnChange once

    TFontCharset Charset() const { return charset_; }
    void SetCharset(TFontCharset v);
    TColor Color() const { return color_; }
    void SetColor(TColor v);
    // Pixels. Negative: the character height without internal leading (the em height);
    // positive: the cell height with it. Default -11.
    int Height() const { return height_; }
    void SetHeight(int v);
    // Points at 96 pixels per inch: -Height * 72 / 96, rounded. Setting it sets Height.
    int Size() const;
    void SetSize(int points);
    // Family name in the system code page; default "MS Sans Serif".
    const AnsiString& Name() const { return name_; }
    void SetName(const AnsiString& v);
    TFontStyles Style() const { return style_; }
    void SetStyle(TFontStyles v);

    bool operator==(const TFont& other) const;

    // Called after every change of the value.
    std::function<void()> OnChange;

    // The font to draw with. A negative Height becomes the pixel size itself; a positive
    // one is scaled so that the font's line height (ascent + descent) equals it. The family
    // goes through the substitutions made by InstallFontSubstitutions().
    QFont ToQFont() const;

private:
    void changed();

    TFontCharset charset_ = DEFAULT_CHARSET;
    TColor color_ = clWindowText;
    int height_ = -11;
    AnsiString name_ = "MS Sans Serif";
    TFontStyles style_ = 0;
};

// Makes the Windows family names that layouts use draw with fonts that Debian ships:
// "新細明體" (and "PMingLiU", "MingLiU", "細明體") with "AR PL UMing TW", "MS Sans Serif" with
// "DejaVu Sans". Called by TApplication::Initialize; harmless to call again.
void InstallFontSubstitutions();
