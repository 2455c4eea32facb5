#include "Form.h"

#include "Application.h"
#include "CodePageText.h"

#include <QCloseEvent>
#include <QPalette>
#include <QShowEvent>
#include <QWidget>

// The top-level window of a form: tells the form when the user closes it, and when it is
// first shown, so that the outer size can be made to match once the frame is known.
class TForm::Window : public QWidget {
public:
    explicit Window(TForm* form) : form_(form) {}
    void detach() { form_ = nullptr; }

protected:
    void closeEvent(QCloseEvent* event) override {
        event->accept();
        if (form_ != nullptr) form_->closed();
    }
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        frameChanged();
    }
    // A window manager puts its frame around the window some time after it is shown.
    bool event(QEvent* event) override {
        const bool handled = QWidget::event(event);
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) frameChanged();
        return handled;
    }

private:
    void frameChanged() {
        const QSize frame = frameGeometry().size() - geometry().size();
        if (form_ == nullptr || !isVisible() || frame == lastFrame_) return;
        lastFrame_ = frame;
        form_->applyClientSize();
    }

    TForm* form_;
    QSize lastFrame_{-1, -1};
};

TForm::TForm(TComponent* owner) : TWinControl(owner, new Window(this)) {
    SetBounds(0, 0, 320, 240);
    SetColor(clBtnFace);
    FontChanged();
}

TForm::~TForm() {
    // Owned components first, while the window they stand in still exists.
    while (ComponentCount() > 0) delete Components(ComponentCount() - 1);
    if (auto* window = static_cast<Window*>(Widget())) window->detach();
}

void TForm::SetCaption(const AnsiString& v) {
    caption_ = v;
    if (Widget() != nullptr) Widget()->setWindowTitle(ToUnicode(v));
}

void TForm::SetBounds(int left, int top, int width, int height) {
    TControl::SetBounds(left, top, width, height);
    applyClientSize();
}

void TForm::applyClientSize() {
    QWidget* window = Widget();
    if (window == nullptr) return;
    // The stored bounds are those of the outer window; the frame is only known once the
    // window is on screen (and is empty on platforms that draw none).
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    window->move(Left(), Top());
    window->resize(std::max(0, Width() - frame.width()), std::max(0, Height() - frame.height()));
}

void TForm::Show() {
    if (Widget() == nullptr) return;
    Widget()->show();
    Widget()->activateWindow();
}

void TForm::SetVisible(bool v) {
    TControl::SetVisible(v);
    if (v) {
        Show();
    } else if (Widget() != nullptr) {
        Widget()->hide();
    }
}

void TForm::Close() {
    if (Widget() != nullptr && Widget()->isVisible()) {
        Widget()->close();  // closeEvent calls closed()
    } else {
        closed();
    }
}

void TForm::closed() {
    if (Application->MainForm() == this) Application->Terminate();
}

int TForm::ColorRole() const { return QPalette::Window; }
