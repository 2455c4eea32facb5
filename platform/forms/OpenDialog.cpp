#include "OpenDialog.h"

#include "CodePageText.h"
#include "Exception.h"
#include "SysCodePage.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

// "desc|pat;pat|desc|pat" as Qt's name filters "desc (pat pat)".
QStringList nameFilters(const AnsiString& owner, const AnsiString& filter) {
    QStringList out;
    if (filter.empty()) return out;
    const QStringList parts = ToUnicode(filter).split(u'|');
    if (parts.size() % 2 != 0) {
        throw Exception(owner + ": the filter \"" + filter +
                        "\" needs a pattern after every description (\"description|pattern\").");
    }
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        QStringList masks = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString& mask : masks) mask = mask.trimmed();
        out << parts[i] + QStringLiteral(" (") + masks.join(u' ') + u')';
    }
    return out;
}

// Keys that reach the file name box make its dialog the active window and the box the focus
// widget, as they are in fact. The X server can send keys to the dialog before Qt counts it
// active (no window manager, or one that hands the focus over late, which is common after
// an earlier dialog), and a loaded machine can take the activation from the dialog while the
// box's completion list shows and passes the keys on to the box; the dialog then takes the
// box for unfocused and follows its list instead: it selects each typed name beside the file
// it proposed (the earlier choice), rewrites the box with the selected names while the path
// is being typed ("/" typed after the proposal gave "other.dbftmp/..."; a whole path gave its
// file's name alone), leaves Open disabled for that name, and opens the earlier file, or
// nothing at the first Return. With the focus where the keys go, the box holds what was typed.
//
// The proposal is selected when the dialog shows, so that typing replaces it. When the list
// of the folder comes in before the dialog is active, the dialog writes the proposal into the
// box again, which drops that selection, and a path typed then was added after the proposal
// ("other.dbf/tmp/..."). Until the person acts on the box (a key, a click), the proposal is
// selected again whenever the selection is dropped.
class NameBoxFollowsTheKeys : public QObject {
public:
    explicit NameBoxFollowsTheKeys(QFileDialog& dialog)
        : dialog_(dialog), edit_(dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        if (edit_ == nullptr) return;
        edit_->installEventFilter(this);
        if (edit_->completer() != nullptr) {
            completionList_ = edit_->completer()->popup();
            completionList_->installEventFilter(this);
        }
        proposal_ = edit_->text();
        connect(edit_, &QLineEdit::selectionChanged, this, [this] {
            if (!touched_ && !proposal_.isEmpty() && !edit_->hasSelectedText() && edit_->text() == proposal_)
                edit_->selectAll();
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != edit_ && watched != completionList_) return QObject::eventFilter(watched, event);
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress) touched_ = true;
        if (event->type() == QEvent::KeyPress && !edit_->hasFocus()) {
            QApplication::setActiveWindow(&dialog_);
            edit_->setFocus(Qt::OtherFocusReason);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QFileDialog& dialog_;
    QLineEdit* edit_;
    QWidget* completionList_ = nullptr;  // the box's completer's list, which takes the keys while it shows
    QString proposal_;                   // the name in the box when the dialog opened
    bool touched_ = false;               // a key or a click has reached the box
};

}  // namespace

TOpenDialog::TOpenDialog(TComponent* owner) : TComponent(owner) {}

bool TOpenDialog::Execute() {
    const QStringList filters = nameFilters(Name(), filter_);
    QFileDialog dialog(nullptr, title_.empty() ? QStringLiteral("Open") : ToUnicode(title_));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);  // a typed name need not exist
    dialog.setDefaultSuffix(QString());
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    if (!initialDir_.empty()) dialog.setDirectory(ToUnicode(initialDir_));
    if (!fileName_.empty()) dialog.selectFile(ToUnicode(fileName_));
    dialog.setWindowModality(Qt::ApplicationModal);

    const NameBoxFollowsTheKeys keys(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    const QString chosen = QDir::cleanPath(QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath());
    std::optional<AnsiString> bytes = TryFromUnicode(chosen, GetACP());
    if (!bytes) {
        throw Exception(Name() + ": the chosen file's path holds " +
                        CodePointName(FirstUnencodable(chosen, GetACP()).value_or(0xFFFD)) +
                        ", which code page " + std::to_string(GetACP()) +
                        " cannot hold; choose a file whose path it can.");
    }
    fileName_ = std::move(*bytes);
    return true;
}
