// The development hook of gbbig5_probe (the shipped program knows nothing of it), off unless
// the environment asks for it: with GBBIG5_SCREENSHOT set to a file path, the program saves a
// PNG of its main window once that window has been shown and painted for the first time,
// prints to standard error how long after the process started that was, and then closes the
// window the way its close button does, so that the program ends through its ordinary path.
// A dialog that opens instead (an error box at start-up) is reported on standard error,
// "gbbig5: a dialog opened: <its text>", and dismissed. Tests and the start-up time benchmark
// use it. It hooks into Qt when the application object is made, so the start-up routine
// itself knows nothing of it.
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <time.h>
#include <unistd.h>

namespace {

// Milliseconds since this process started, from the kernel's record of its start
// (clock ticks since boot, so to 1/CLK_TCK s); -1 when /proc cannot tell.
double millisecondsSinceProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string line;
    if (!std::getline(stat, line)) return -1;
    // Field 2 is the command name in parentheses and may hold spaces: skip past it.
    const auto close = line.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    // Fields 3..21 come before the start time, field 22.
    for (int i = 3; i < 22 && (rest >> field); ++i) {
    }
    unsigned long long startTicks = 0;
    if (!(rest >> startTicks)) return -1;
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs = now.tv_sec * 1e3 + now.tv_nsec / 1e6;
    return nowMs - startTicks * 1e3 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

class ScreenshotHook : public QObject {
public:
    explicit ScreenshotHook(QString path) : QObject(qApp), path_(std::move(path)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The first paint of a top-level window: once it has been drawn and flushed (the
        // zero timer runs after this event is done), the window is on the screen.
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            if (auto* dialog = qobject_cast<QDialog*>(watched)) {
                QTimer::singleShot(0, dialog, [dialog] { dismiss(dialog); });
            }
        }
        if (!done_ && event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow() && widget->isVisible() && !qobject_cast<QDialog*>(widget)) {
                done_ = true;
                QTimer::singleShot(0, this, [this, w = QPointer<QWidget>(widget)] {
                    if (w) capture(w);
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static void dismiss(QDialog* dialog) {
        const auto* box = qobject_cast<QMessageBox*>(dialog);
        const QString text = box != nullptr ? box->text() : dialog->windowTitle();
        std::fprintf(stderr, "gbbig5: a dialog opened: %s\n", qPrintable(text));
        dialog->reject();
    }

    void capture(QWidget* window) {
        const double shownMs = millisecondsSinceProcessStart();
        timespec mono{};
        clock_gettime(CLOCK_MONOTONIC, &mono);
        std::fprintf(stderr,
                     "gbbig5: window shown %.0f ms after the process started "
                     "(monotonic %lld.%09ld)\n",
                     shownMs, static_cast<long long>(mono.tv_sec), mono.tv_nsec);
        QDir().mkpath(QFileInfo(path_).absolutePath());
        const QPixmap shot = window->screen()->grabWindow(window->winId());
        if (shot.isNull() || !shot.save(path_, "PNG")) {
            std::fprintf(stderr, "gbbig5: could not save the screenshot to %s\n", qPrintable(path_));
        }
        window->close();
    }

    QString path_;
    bool done_ = false;
};

void installScreenshotHook() {
    const QString path = qEnvironmentVariable("GBBIG5_SCREENSHOT");
    if (path.isEmpty()) return;
    qApp->installEventFilter(new ScreenshotHook(path));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installScreenshotHook)
