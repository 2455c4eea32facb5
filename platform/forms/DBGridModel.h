// DBGridModel: the table model of a TDBGrid. Its rows are the rows of the data set's window
// (as many as the grid shows), its columns the data set's fields. It reads a cell only when
// the view asks for it, through the data link, and never the records off screen. Texts go
// through the system code page (CodePageText.h). UI thread only.
#pragma once

#include "DataSource.h"

#include <QAbstractTableModel>

#include <functional>

class DBGridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // `owner` names the grid in messages.
    explicit DBGridModel(const TComponent& owner);
    ~DBGridModel() override;

    TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TDataSource* source) { link_.SetDataSource(source); }
    TDataLink& Link() { return link_; }
    TDataSet* DataSet() const { return link_.DataSet(); }

    void SetReadOnly(bool v) { readOnly_ = v; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Writes the text to the field of that row's record: moves there, puts the data set in
    // edit, sets the value and, when the data set was browsing, posts it. On failure the
    // change is cancelled, false is returned and the error is shown.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    // The shape (fields, rows) or the current row changed; the grid re-syncs its view.
    void layoutRefreshed();
    void currentRowMoved();

private:
    class GridLink : public TDataLink {
    public:
        explicit GridLink(DBGridModel& model) : model_(model) {}

    protected:
        void ActiveChanged() override { model_.refresh(); }
        void DataSetChanged() override { model_.refresh(); }
        void DataSetScrolled(int) override { model_.refresh(); }
        void RecordChanged(TField*) override { model_.recordChanged(); }
        void EditingChanged() override { model_.editingChanged(); }

    private:
        DBGridModel& model_;
    };

    void refresh();
    void recordChanged();
    void editingChanged();
    // Reads through the fields with the display record set to `row`, then sets it back.
    QVariant readCell(int row, int column, bool forEditing) const;

    const TComponent& owner_;
    GridLink link_;
    int rows_ = 0;
    int columns_ = 0;
    bool readOnly_ = false;
};
