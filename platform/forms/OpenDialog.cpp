#include "OpenDialog.h"

#include "CodePageText.h"
#include "Exception.h"
#include "SysCodePage.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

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
