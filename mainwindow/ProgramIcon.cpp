// The program's main icon, a 32 by 32 picture in 16 colours compiled in as a Qt resource
// (icon/gbbig5.xpm, drawn by icon/draw-icon.py). It becomes the application's window icon,
// and so the icon of every window, as the Qt application object is made: Qt calls the
// functions registered with Q_COREAPP_STARTUP_FUNCTION from that object's constructor, so
// the start-up routine needs no step of its own for it, like a program's main icon on the
// platform this one stands in for.
#include <QApplication>
#include <QIcon>

namespace {

void setProgramIcon() { QApplication::setWindowIcon(QIcon(QStringLiteral(":/gbbig5/gbbig5.xpm"))); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(setProgramIcon)
