// TDBGrid: shows the data set of its DataSource as a table, one column per field titled with
// the field's name, the current record marked in the indicator column. It follows the data
// set through a data link and reads only the rows on screen (DBGridModel), so that a table of
// any size opens and scrolls at once. A cell edited in place is written to the field of that
// record and posted through the data set; a failure is shown in the error box and the cell
// keeps its old value. Without a data source, or with a closed data set, the grid is empty.
// Up, Down, Page Up, Page Down, Ctrl+Home, Ctrl+End, the wheel and the scroll bar move the
// current record; Tab leaves the grid for the next control. UI thread only.
#pragma once

#include "WinControl.h"

#include <memory>

class TDataSource;
class DBGridModel;
class QTableView;

class TDBGrid : public TWinControl {
public:
    explicit TDBGrid(TComponent* owner);
    ~TDBGrid() override;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* source);

    // The font of the column titles; its own, not the grid's (default "MS Sans Serif", -11).
    TFont& TitleFont() { return titleFont_; }
    void SetTitleFont(const TFont& font) { titleFont_ = font; }

    // When true, cells cannot be edited in place (default false).
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool v);

    QTableView* View() const;  // for tests

protected:
    void FontChanged() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    void applyTitleFont();
    // Puts the view's current cell on the current record and the scroll bar at its place.
    void syncView();

    std::unique_ptr<DBGridModel> model_;
    TFont titleFont_;
    bool readOnly_ = false;
    bool syncing_ = false;
    // The data set and field count the column widths were set for.
    const void* columnsDataSet_ = nullptr;
    int columnsShown_ = -1;
};
