// TApplication: the one application object, `Application`, which exists from program start.
// When Run ends, the forms it owns are destroyed, while Qt still runs. It makes the Qt application
// (Initialize), creates forms, runs the message loop and shows exceptions in its error box.
// Every call from Qt into program code (an OnClick, a grid edit, ...) goes through
// DispatchEvent or a catch that calls HandleException, so no C++ exception ever reaches the
// Qt event loop. Once the Qt application is made, the database engine's notices (an
// interrupted commit of a table's files finished before the table opened) are shown in an
// information box from the message loop. UI thread only.
#pragma once

#include "Component.h"
#include "Exception.h"

#include <exception>
#include <memory>
#include <vector>

class QApplication;
class QIcon;
class TForm;

class TApplication : public TComponent {
public:
    explicit TApplication(TComponent* owner);
    // Destroys what it still owns (a program that never ran the loop); forms should be gone
    // by then, since Qt's statics may be.
    ~TApplication() override;

    // Makes the Qt application if there is none yet: drawing at 96 pixels per inch whatever
    // the screen's scaling, the layout font names mapped to installed fonts. Ignores the
    // process's arguments. Calling it again does nothing.
    void Initialize();

    // Creates a form of class F owned by the application, then sets `reference` to it; the
    // first form created becomes the main form. If F's constructor raises, `reference` is
    // left as it was and the exception goes on.
    template <class F>
    void CreateForm(F*& reference) {
        Initialize();
        F* form = new F(this);  // owned by the application from here on
        reference = form;
        formCreated(form);
    }

    // Shows the main form and dispatches messages until it is closed, then destroys the
    // forms and everything else the application owns (data sets post what is unposted), also
    // when showing the form raised. Without a main form it returns at once.
    void Run();
    // Ends Run after the current message.
    void Terminate();
    // Handles the messages that are waiting, then returns.
    void ProcessMessages();

    // The modal error box: titled Title, its text the exception's message. Returns when the
    // user has dismissed it.
    void ShowException(const Exception& e);
    // Call inside a catch block: shows the exception being handled. An Exception shows its
    // message, another std::exception its what(), anything else an empty text.
    void HandleException(TObject* sender);
    // The same for places where a modal box must not open at once (painting, input checks):
    // the box opens from the message loop as soon as it can. An identical message that is
    // already waiting is not queued twice.
    void QueueException(const Exception& e);
    // Call inside a catch block: QueueException for the exception being handled, its
    // message taken as HandleException takes it.
    void QueueCurrentException();

    // Calls `event` (if set) with `sender`; an exception it lets escape is shown with
    // HandleException. Never raises.
    void DispatchEvent(const TNotifyEvent& event, TObject* sender) noexcept;

    // By default the executable's file name without its extension. System code page.
    const AnsiString& Title() const { return title_; }
    void SetTitle(const AnsiString& v) {
        title_ = v;
        titleSet_ = true;
    }
    // The full path of the running executable in the system code page. Raises Exception
    // when the path cannot be written in it.
    AnsiString ExeName() const;
    // The window icon of every form.
    void SetIcon(const QIcon& icon);

    TForm* MainForm() const { return mainForm_; }

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    void formCreated(TForm* form);
    // Destroys the forms and other owned components.
    void destroyAll() noexcept;
    // The box for `message`: the error box, or with `notice` an information box.
    void showMessage(const AnsiString& message, bool notice = false);
    void queueMessage(const AnsiString& message, bool notice = false);
    // The message of the exception being handled, as HandleException shows it.
    static AnsiString currentMessage();

    std::unique_ptr<QApplication> qt_;
    TForm* mainForm_ = nullptr;
    AnsiString title_;
    bool titleSet_ = false;
    bool terminated_ = false;
    struct Queued {
        AnsiString message;
        bool notice;
    };
    std::vector<Queued> queued_;  // messages waiting for their box
};

// The application object. Never null.
extern TApplication* const Application;
