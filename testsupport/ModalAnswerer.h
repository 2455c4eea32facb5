// Answers modal windows the way a person would: while it lives, every modal window that
// opens (an error box, a confirmation, the file dialog) is handed to `answer` once, which
// reads it and closes it. Polls the application's modal widget every few milliseconds, so it
// also answers windows opened from inside a nested event loop (QDialog::exec). Needs the Qt
// application object.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

class ModalAnswerer {
public:
    explicit ModalAnswerer(std::function<void(QWidget*)> answer) : answer_(std::move(answer)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }

    // How many modal windows were answered.
    int Count() const { return static_cast<int>(seen_.size()); }

private:
    void poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible()) return;
        for (const QPointer<QWidget>& seen : seen_) {
            if (seen == modal) return;  // answered already, still closing
        }
        seen_.emplace_back(modal);
        answer_(modal);
    }

    std::function<void(QWidget*)> answer_;
    QTimer timer_;
    std::vector<QPointer<QWidget>> seen_;
};

// What an error box said.
struct SeenBox {
    QString title;
    QString text;
};

// An answer that records a message box and presses `button` on it.
inline std::function<void(QWidget*)> RecordAndPress(std::vector<SeenBox>& seen,
                                                    QMessageBox::StandardButton button = QMessageBox::Ok) {
    return [&seen, button](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box == nullptr) {
            modal->close();
            return;
        }
        seen.push_back({box->windowTitle(), box->text()});
        QAbstractButton* press = box->button(button);
        if (press != nullptr) {
            press->click();
        } else {
            box->reject();
        }
    };
}
