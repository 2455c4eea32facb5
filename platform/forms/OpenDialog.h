// TOpenDialog: the modal file-open dialog (Qt's own dialog, not the desktop's, so that it
// looks and behaves the same everywhere). Texts and file names are bytes in the system code
// page. No default extension is added and the file need not exist: a typed name of a file
// that is not there is taken as well. UI thread only.
#pragma once

#include "Component.h"

class TOpenDialog : public TComponent {
public:
    explicit TOpenDialog(TComponent* owner);

    // The folder the dialog starts in; empty: the current folder.
    const AnsiString& InitialDir() const { return initialDir_; }
    void SetInitialDir(const AnsiString& v) { initialDir_ = v; }
    // "description|pattern" pairs, joined with '|': "DBF File(*.dbf)|*.dbf|All (*.*)|*.*".
    // A pattern may list several masks separated by ';'. The first pair is selected.
    const AnsiString& Filter() const { return filter_; }
    void SetFilter(const AnsiString& v) { filter_ = v; }
    // The chosen file's full path after Execute returned true; before Execute, the name
    // the dialog proposes.
    const AnsiString& FileName() const { return fileName_; }
    void SetFileName(const AnsiString& v) { fileName_ = v; }
    // The window title; empty: "Open".
    const AnsiString& Title() const { return title_; }
    void SetTitle(const AnsiString& v) { title_ = v; }

    // Shows the dialog modally. True when the user chose a file (FileName then holds it),
    // false when cancelled (FileName unchanged). Raises Exception when Filter has an odd
    // number of parts, or when the chosen path cannot be written in the system code page.
    bool Execute();

private:
    AnsiString initialDir_;
    AnsiString filter_;
    AnsiString fileName_;
    AnsiString title_;
};
