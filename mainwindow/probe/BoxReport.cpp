// A second development hook of gbbig5_probe, off unless the environment asks for it: with
// GBBIG5_REPORT_BOXES set, every message box the program opens is reported on standard error
// as it is shown, "gbbig5: a box opened: <its text>" (UTF-8), and left open for whoever drives
// the program to answer. Tests that drive the real window through the X server use it to
// read what an error box says, which the X server cannot tell them.
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>

#include <cstdio>

namespace {

class BoxReport : public QObject {
public:
    BoxReport() : QObject(qApp) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (const auto* box = qobject_cast<QMessageBox*>(watched)) {
                std::fprintf(stderr, "gbbig5: a box opened: %s\n", box->text().toUtf8().constData());
                std::fflush(stderr);
            }
        return QObject::eventFilter(watched, event);
    }
};

void installBoxReport() {
    if (qEnvironmentVariableIsEmpty("GBBIG5_REPORT_BOXES")) return;
    qApp->installEventFilter(new BoxReport);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installBoxReport)
