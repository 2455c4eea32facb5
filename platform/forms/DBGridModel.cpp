/*
 * Presents the data link's window of records as a Qt table model. Link events arrive in GridLink
 * and lead to refresh, recordChanged or editingChanged, which tell the view what to read again.
 * rows_ and columns_ hold the shape last announced to the view, while the link may already have
 * another, so data checks an index against both. Errors in reading or writing a cell are queued
 * with Application and not thrown into Qt's code.
 */
#include "DBGridModel.h"

#include "Application.h"
#include "CodePageText.h"
#include "DataSet.h"
#include "Field.h"
#include "SysCodePage.h"

DBGridModel::DBGridModel(const TComponent& owner) : owner_(owner), link_(*this) {}

DBGridModel::~DBGridModel() = default;

int DBGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int DBGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_; }

// A reset makes the view drop its current cell and selection, so it is done only when the shape
// changes; otherwise the cells are just read again. The counts change between beginResetModel and
// endResetModel, as Qt requires, and the grid's signals come last so that its slots see the new
// shape.
void DBGridModel::refresh() {
    const int rows = link_.RecordCount();
    const int columns = link_.Active() ? link_.DataSet()->FieldCount() : 0;
    if (rows != rows_ || columns != columns_) {
        beginResetModel();
        rows_ = rows;
        columns_ = columns;
        endResetModel();
    } else if (rows_ > 0 && columns_ > 0) {
        emit dataChanged(index(0, 0), index(rows_ - 1, columns_ - 1));
    }
    if (rows_ > 0) emit headerDataChanged(Qt::Vertical, 0, rows_ - 1);
    if (columns_ > 0) emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
    emit layoutRefreshed();
    emit currentRowMoved();
}

void DBGridModel::recordChanged() {
    const int row = link_.ActiveRecord();
    if (row < rows_ && columns_ > 0) emit dataChanged(index(row, 0), index(row, columns_ - 1));
}

void DBGridModel::editingChanged() {
    // The edit state shows only in the indicator mark, so the cells need no repaint.
    if (rows_ > 0) emit headerDataChanged(Qt::Vertical, 0, rows_ - 1);
}

QVariant DBGridModel::readCell(int row, int column, bool forEditing) const {
    TDataSet* dataSet = link_.DataSet();
    // Qt declares data() const, but reading another row has to move the link's record for a
    // moment.
    auto& link = const_cast<GridLink&>(link_);
    try {
        link.SetActiveRecord(row);
        TField* field = dataSet->Fields().Fields(column);
        // An editor gets the field's plain value, a painted cell its formatted text.
        const AnsiString text = forEditing ? field->AsString() : field->DisplayText();
        link.SetActiveRecord(link.ActiveRecord());
        return ToUnicode(text);
    } catch (...) {
        // Painting cannot stop for a box: show it from the loop, once.
        Application->QueueCurrentException();
        // Putting the record back can fail as well. The first error is already queued, so this one
        // is dropped and the cell stays empty.
        try {
            link.SetActiveRecord(link.ActiveRecord());
        } catch (...) {
        }
        return {};
    }
}

QVariant DBGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_ || index.column() >= columns_) return {};
    // The data set may have closed or shrunk since the last refresh, and the view can still ask
    // for rows it was told about.
    if (!link_.Active() || index.row() >= link_.RecordCount() ||
        index.column() >= link_.DataSet()->FieldCount()) {
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        return readCell(index.row(), index.column(), role == Qt::EditRole);
    }
    if (role == Qt::TextAlignmentRole) {
        switch (link_.DataSet()->Fields().Fields(index.column())->DataType()) {
            case TFieldType::ftNumeric:
            case TFieldType::ftFloat:
            case TFieldType::ftInteger:
            case TFieldType::ftCurrency:
                return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
            default:
                return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        }
    }
    return {};
}

QVariant DBGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || section < 0 || !link_.Active()) return {};
    TDataSet* dataSet = link_.DataSet();
    if (orientation == Qt::Horizontal) {
        if (section >= columns_ || section >= dataSet->FieldCount()) return {};
        return ToUnicode(dataSet->Fields().Fields(section)->DisplayLabel());
    }
    // The indicator column: the current record is marked, with its state.
    if (section >= rows_ || section != link_.ActiveRecord()) return QString();
    switch (dataSet->State()) {
        case TDataSetState::dsEdit:
            return QStringLiteral("I");
        case TDataSetState::dsInsert:
            return QStringLiteral("*");
        default:
            return QStringLiteral("\u25B6");
    }
}

Qt::ItemFlags DBGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= rows_ || index.column() >= columns_ || !link_.Active()) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    TDataSet* dataSet = link_.DataSet();
    // The column is checked against the field count before the field is fetched, since the data
    // set may have fewer fields than were last announced.
    if (!readOnly_ && dataSet->CanModify() && index.column() < dataSet->FieldCount() &&
        !dataSet->Fields().Fields(index.column())->ReadOnly()) {
        flags |= Qt::ItemIsEditable;
    }
    return flags;
}

bool DBGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || index.row() >= rows_ || index.column() >= columns_ ||
        !link_.Active()) {
        return false;
    }
    const QString text = value.toString();
    // The text is converted before anything moves, so a character the code page lacks leaves both
    // the record and the edit state as they were.
    std::optional<AnsiString> bytes = TryFromUnicode(text, GetACP());
    if (!bytes) {
        Application->QueueException(Exception(
            owner_.Name() + ": " + CodePointName(FirstUnencodable(text, GetACP()).value_or(0xFFFD)) +
            " cannot be written in code page " + std::to_string(GetACP()) + "; the value was not taken."));
        return false;
    }
    TDataSet* dataSet = link_.DataSet();
    bool startedEdit = false;
    try {
        // The row is a place in the window: writing to row 4 with the record at row 1 first moves
        // by 3.
        const int distance = index.row() - link_.ActiveRecord();
        if (distance != 0) link_.MoveBy(distance);
        TField* field = dataSet->Fields().Fields(index.column());
        // Leaving a cell with its text unchanged does not start an edit or post. In an edit
        // already open the value is written even when equal.
        if (field->AsString() == *bytes && !link_.Editing()) return true;  // nothing changed
        if (!link_.Editing()) {
            // Set before Edit is called, so that a refusal or an exception there also reaches the
            // Cancel below.
            startedEdit = true;
            if (!link_.Edit()) {
                throw Exception(owner_.Name() + ": " + dataSet->Name() +
                                " is not in edit mode and its data source does not start it (AutoEdit).");
            }
        }
        field->SetAsString(*bytes);
        // A change started here is posted at once; an edit or insert that the user began
        // (with the navigator) is posted by the user or by leaving the record.
        if (startedEdit) dataSet->Post();
        return true;
    } catch (...) {
        Application->QueueCurrentException();
        // Only an edit started here is cancelled. One the user had open stays open, with the
        // changes made to other fields.
        if (startedEdit) {
            try {
                dataSet->Cancel();
            } catch (...) {
            }
        }
        return false;
    }
}
