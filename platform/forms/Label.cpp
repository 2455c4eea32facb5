/*
 * Shows a caption through a widget that paints itself and, with AutoSize, fits the bounds to it.
 * The caption is held twice, as bytes in the label and as Unicode in the widget, and measuring and
 * painting share kTextFlags so that the width matches what is drawn.
 */
#include "Label.h"

#include "CodePageText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QWidget>

namespace {
// Drawn with Qt's mnemonic rendering: "&x" underlines x, "&&" draws one ampersand. QLabel
// shows the underline only for a label with a buddy, so the label draws itself.
constexpr int kTextFlags = Qt::TextShowMnemonic | Qt::TextSingleLine | Qt::AlignLeft | Qt::AlignTop;
}  // namespace

class TLabel::LabelWidget : public QWidget {
public:
    QString text;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), kTextFlags, text);
    }
};

TLabel::TLabel(TComponent* owner) : TControl(owner, new LabelWidget) {
    TControl::Widget()->setFocusPolicy(Qt::NoFocus);
    SetBounds(0, 0, 65, 17);
}

void TLabel::SetCaption(const AnsiString& v) {
    caption_ = v;
    static_cast<LabelWidget*>(TControl::Widget())->text = ToUnicode(v);
    adjustSize();
    // Asks for a repaint even when the new caption measures the same as the old and the bounds
    // stay as they were.
    TControl::Widget()->update();
}

void TLabel::SetAutoSize(bool v) {
    autoSize_ = v;
    adjustSize();
}

void TLabel::SetTransparent(bool v) {
    transparent_ = v;
    TControl::Widget()->setAutoFillBackground(!v);
}

void TLabel::FontChanged() {
    // The base class goes first because adjustSize() measures with the widget's font.
    TControl::FontChanged();
    adjustSize();
}

int TLabel::ColorRole() const { return transparent_ ? QPalette::NoRole : QPalette::Window; }

void TLabel::adjustSize() {
    QWidget* widget = TControl::Widget();
    if (!autoSize_ || widget == nullptr) return;
    const QFontMetrics metrics(widget->font());
    const QString& text = static_cast<LabelWidget*>(widget)->text;
    const QSize size = metrics.size(kTextFlags, text);
    // An empty caption gets width 0 but keeps a full line height; "A&&B" is measured as A&B.
    SetBounds(Left(), Top(), size.width(), metrics.height());
}
