#include "Application.h"

#include "CodePageText.h"
#include "EngineNotices.h"
#include "FileNames.h"
#include "FileSystemNames.h"
#include "Form.h"
#include "Graphics.h"
#include "SysCodePage.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QMessageBox>
#include <QTimer>

#include <climits>
#include <unistd.h>

namespace {

// The executable's path as the file system has it.
QString executablePath() {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n <= 0) return QString();
    return QFile::decodeName(QByteArray(buffer, static_cast<int>(n)));
}

TApplication& theApplication() {
    static TApplication application(nullptr);
    return application;
}

}  // namespace

TApplication* const Application = &theApplication();

TApplication::TApplication(TComponent* owner) : TComponent(owner) {}

void TApplication::Initialize() {
    if (!titleSet_) {
        try {
            title_ = ChangeFileExt(ExtractFileName(ExeName()), "");
        } catch (const Exception&) {
            title_.clear();  // a path the code page cannot hold: no title rather than a wrong one
        }
        titleSet_ = true;
    }
    if (QApplication::instance() != nullptr) return;
    // Positions and font heights are pixels at 96 pixels per inch, whatever the screen and
    // whatever scaling the desktop asks of Qt programs.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qputenv("QT_FONT_DPI", "96");
    for (const char* scaling : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR",
                                "QT_USE_PHYSICAL_DPI", "QT_SCALE_FACTOR_ROUNDING_POLICY"}) {
        qunsetenv(scaling);
    }
    QApplication::setAttribute(Qt::AA_Use96Dpi);
    static std::string arg0 = QFile::encodeName(executablePath()).toStdString();
    static char* argv[] = {arg0.data(), nullptr};
    static int argc = 1;
    qt_ = std::make_unique<QApplication>(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    InstallFontSubstitutions();
    // The engine names files as the file system does; the box shows the system code page.
    SetEngineNoticeHandler([this](const AnsiString& message) {
        queueMessage(TryFromFileSystemName(message, GetACP()).value_or(message), true);
    });
}

void TApplication::destroyAll() noexcept {
    while (ComponentCount() > 0) delete Components(ComponentCount() - 1);
}

TApplication::~TApplication() {
    destroyAll();
    // The Qt application itself is left to the end of the process: by now some of the
    // statics its destructor uses may be gone (the offscreen platform crashes on them), and
    // it holds nothing that must be written out.
    static_cast<void>(qt_.release());
}

void TApplication::formCreated(TForm* form) {
    if (mainForm_ == nullptr) {
        mainForm_ = form;
        FreeNotification(form);
    }
}

void TApplication::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component == mainForm_) mainForm_ = nullptr;
}

void TApplication::Run() {
    Initialize();
    if (mainForm_ == nullptr) return;
    terminated_ = false;
    // The forms (and the data sets they own, which post what is unposted) go when the run
    // ends, while Qt is still running: at exit, Qt's own statics made after the application
    // object (by a dialog, an error box) are already gone, and a widget destroyed then
    // crashes on them.
    try {
        mainForm_->Show();
        if (!terminated_) QApplication::exec();
    } catch (...) {
        destroyAll();
        throw;
    }
    destroyAll();
}

void TApplication::Terminate() {
    terminated_ = true;
    QCoreApplication::exit(0);
}

void TApplication::ProcessMessages() {
    if (QApplication::instance() != nullptr) QApplication::processEvents();
}

void TApplication::ShowException(const Exception& e) { showMessage(e.Message()); }

void TApplication::showMessage(const AnsiString& message, bool notice) {
    Initialize();
    QWidget* parent = QApplication::activeWindow();
    if (parent == nullptr && mainForm_ != nullptr && mainForm_->Widget() != nullptr &&
        mainForm_->Widget()->isVisible()) {
        parent = mainForm_->Widget();
    }
    QMessageBox box(notice ? QMessageBox::Information : QMessageBox::Critical, ToUnicode(title_),
                    ToUnicode(message), QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

AnsiString TApplication::currentMessage() {
    try {
        throw;
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return AnsiString();
    }
}

void TApplication::HandleException(TObject* /*sender*/) {
    if (!std::current_exception()) return;
    showMessage(currentMessage());
}

void TApplication::QueueException(const Exception& e) { queueMessage(e.Message()); }

void TApplication::QueueCurrentException() {
    if (!std::current_exception()) return;
    queueMessage(currentMessage());
}

void TApplication::queueMessage(const AnsiString& message, bool notice) {
    Initialize();  // the box opens from the Qt loop
    for (const Queued& waiting : queued_) {
        if (waiting.message == message) return;
    }
    queued_.push_back({message, notice});
    if (queued_.size() > 1) return;  // the flush is already on its way
    QTimer::singleShot(0, qApp, [this] {
        while (!queued_.empty()) {
            try {
                showMessage(queued_.front().message, queued_.front().notice);
            } catch (...) {
                // The box itself failed (out of memory): drop the message.
            }
            queued_.erase(queued_.begin());
        }
    });
}

void TApplication::DispatchEvent(const TNotifyEvent& event, TObject* sender) noexcept {
    if (!event) return;
    try {
        event(sender);
    } catch (...) {
        try {
            HandleException(sender);
        } catch (...) {
            // The error box itself failed (out of memory): nothing more can be shown.
        }
    }
}

AnsiString TApplication::ExeName() const {
    const QString path = executablePath();
    if (std::optional<AnsiString> bytes = TryFromUnicode(path, GetACP())) return *bytes;
    throw Exception("The path of the program's executable holds " +
                    CodePointName(FirstUnencodable(path, GetACP()).value_or(0xFFFD)) + ", which code page " +
                    std::to_string(GetACP()) + " cannot hold.");
}

void TApplication::SetIcon(const QIcon& icon) {
    Initialize();
    QApplication::setWindowIcon(icon);
}
