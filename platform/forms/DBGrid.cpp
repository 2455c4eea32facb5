/*
 * Shows a data set by moving its current record rather than scrolling over all rows. Keys, the
 * wheel, row clicks and the scroll bar become moves on the model's data link or calls to the data
 * set. The link's events come back through the model, whose signals run syncView, and that puts
 * the current cell and the scroll bar where the record now is. The height of the view decides how
 * many rows the link buffers. While syncView sets the two widgets it blocks their signals, so
 * following a move does not start another one.
 */
#include "DBGrid.h"

#include "Application.h"
#include "DBGridModel.h"
#include "DataSet.h"
#include "Field.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTableView>
#include <QWheelEvent>

namespace {

// The view moves the data set rather than scrolling: its rows are always the data set's
// window, so the keys and the wheel that would scroll move the current record instead.
class GridView : public QTableView {
public:
    // The grid's constructor fills these in. The key and wheel handlers call moveBy and toEnd
    // untested, so both must be set before input arrives; resized is tested, because a resize may
    // come earlier.
    std::function<void(int)> moveBy;
    std::function<void(bool)> toEnd;  // true: Last, false: First
    std::function<void()> resized;

protected:
    // Keys handled here return before QTableView sees them, else the view would move its own cell
    // as well. While a cell is being edited they all go to the base class. Page keys move by the
    // rows in the window, so 8 rows give 8 records, and at least 1. Home and End without Ctrl keep
    // the view's own meaning.
    void keyPressEvent(QKeyEvent* event) override {
        const bool ctrl = event->modifiers() & Qt::ControlModifier;
        const int page = std::max(1, model() != nullptr ? model()->rowCount() : 1);
        if (state() != EditingState) {
            switch (event->key()) {
                case Qt::Key_Up:
                    moveBy(-1);
                    return;
                case Qt::Key_Down:
                    moveBy(1);
                    return;
                case Qt::Key_PageUp:
                    moveBy(-page);
                    return;
                case Qt::Key_PageDown:
                    moveBy(page);
                    return;
                case Qt::Key_Home:
                    if (ctrl) {
                        toEnd(false);
                        return;
                    }
                    break;
                case Qt::Key_End:
                    if (ctrl) {
                        toEnd(true);
                        return;
                    }
                    break;
                default:
                    break;
            }
        }
        QTableView::keyPressEvent(event);
    }
    void wheelEvent(QWheelEvent* event) override {
        // Turning the wheel one notch up gives a delta of 120, so one step, and moves three
        // records back.
        const int steps = event->angleDelta().y() / 120;
        if (steps != 0) moveBy(-3 * steps);
        event->accept();
    }
    void resizeEvent(QResizeEvent* event) override {
        QTableView::resizeEvent(event);
        if (resized) resized();
    }
};

}  // namespace

TDBGrid::TDBGrid(TComponent* owner)
    : TWinControl(owner, new QWidget), model_(std::make_unique<DBGridModel>(*this)) {
    QWidget* frame = Widget();
    auto* view = new GridView;
    auto* scroll = new QScrollBar(Qt::Vertical);
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view);
    layout->addWidget(scroll);
    view->setObjectName(QStringLiteral("view"));
    scroll->setObjectName(QStringLiteral("scroll"));

    // setModel gives the view a new selection model, so it has to come before the connection to
    // selectionModel() further down.
    view->setModel(model_.get());
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectItems);
    view->setTabKeyNavigation(false);  // Tab goes on to the next control
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setMinimumWidth(14);
    view->setFocusPolicy(Qt::StrongFocus);
    frame->setFocusProxy(view);
    frame->setFocusPolicy(Qt::StrongFocus);

    const auto guarded = [this](auto action) {
        Application->DispatchEvent([&](TObject*) { action(); }, this);
    };
    view->moveBy = [this, guarded](int distance) { guarded([&] { model_->Link().MoveBy(distance); }); };
    view->toEnd = [this, guarded](bool last) {
        guarded([&] {
            if (TDataSet* dataSet = model_->Link().Active() ? model_->DataSet() : nullptr) {
                last ? dataSet->Last() : dataSet->First();
            }
        });
    };
    // Only whole rows count: a viewport of 110 pixels with rows of 20 buffers 5 records. The lower
    // limits avoid a division by zero and keep one record buffered even in a grid with no height.
    view->resized = [this] {
        QTableView* v = View();
        const int rowHeight = std::max(1, v->verticalHeader()->defaultSectionSize());
        model_->Link().SetBufferCount(std::max(1, v->viewport()->height() / rowHeight));
    };

    // A click on another row makes its record the current one.
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, view,
                     [this, guarded](const QModelIndex& current) {
                         // The view's rows are places in the window, not record numbers, so the
                         // difference from the active row is the distance to move. A click on row
                         // 5 with the record at row 2 moves by 3. A change of column alone gives 0
                         // and moves nothing.
                         if (!current.isValid() || !model_->Link().Active()) return;
                         const int distance = current.row() - model_->Link().ActiveRecord();
                         if (distance != 0) guarded([&] { model_->Link().MoveBy(distance); });
                     });
    // The scroll bar stands for the record's place in the file.
    QObject::connect(scroll, &QScrollBar::actionTriggered, scroll, [this, scroll, guarded](int action) {
        guarded([&] {
            TDataLink& link = model_->Link();
            if (!link.Active()) return;
            TDataSet* dataSet = link.DataSet();
            switch (action) {
                case QAbstractSlider::SliderSingleStepAdd:
                    link.MoveBy(1);
                    break;
                case QAbstractSlider::SliderSingleStepSub:
                    link.MoveBy(-1);
                    break;
                case QAbstractSlider::SliderPageStepAdd:
                    link.MoveBy(std::max(1, link.RecordCount()));
                    break;
                case QAbstractSlider::SliderPageStepSub:
                    link.MoveBy(-std::max(1, link.RecordCount()));
                    break;
                case QAbstractSlider::SliderToMinimum:
                    dataSet->First();
                    break;
                case QAbstractSlider::SliderToMaximum:
                    dataSet->Last();
                    break;
                case QAbstractSlider::SliderMove:
                    // Slider positions count from 0 and record numbers from 1, so position 41 asks
                    // for record 42.
                    if (dataSet->RecordCount() > 0)
                        dataSet->SetRecNo(std::max(1, scroll->sliderPosition() + 1));
                    break;
                default:
                    break;
            }
        });
        // Qt emits actionTriggered before it copies the slider position into the value. Syncing
        // now replaces that position with the record's real place, so the bar ends where the data
        // set went and not where the action would have put it.
        syncView();
    });
    QObject::connect(model_.get(), &DBGridModel::layoutRefreshed, view, [this] { syncView(); });
    QObject::connect(model_.get(), &DBGridModel::currentRowMoved, view, [this] { syncView(); });

    titleFont_.OnChange = [this] { applyTitleFont(); };
    SetColor(clWindow);
    SetBounds(0, 0, 320, 120);
    // The base constructor cannot reach this override, so the fonts and the row height get their
    // first values here, once the view exists.
    FontChanged();
}

TDBGrid::~TDBGrid() {
    // No more events from the data set; then the view goes, before the model it shows.
    model_->SetDataSource(nullptr);
    delete Widget();
}

// Null before the constructor has added the view and after Qt has deleted the widget, so callers
// test the result.
QTableView* TDBGrid::View() const {
    return Widget() != nullptr ? Widget()->findChild<QTableView*>(QStringLiteral("view")) : nullptr;
}

TDataSource* TDBGrid::DataSource() const { return model_->DataSource(); }

void TDBGrid::SetDataSource(TDataSource* source) {
    if (source == model_->DataSource()) return;
    // The old source has to be released while the model still holds it, since the model is the
    // only place that keeps the pointer.
    if (model_->DataSource() != nullptr) RemoveFreeNotification(model_->DataSource());
    model_->SetDataSource(source);
    if (source != nullptr) FreeNotification(source);
    if (View() != nullptr) {
        auto* view = static_cast<GridView*>(View());
        if (view->resized) view->resized();
    }
    syncView();
}

void TDBGrid::Notification(TComponent* component, TOperation operation) {
    TWinControl::Notification(component, operation);
    // The source is being destroyed, so the model must let go of its pointer. Other components
    // that are removed do not concern the grid.
    if (operation == TOperation::opRemove && component == model_->DataSource()) {
        model_->SetDataSource(nullptr);
    }
}

void TDBGrid::SetReadOnly(bool v) {
    readOnly_ = v;
    model_->SetReadOnly(v);
}

void TDBGrid::FontChanged() {
    TWinControl::FontChanged();
    if (QTableView* view = View()) {
        view->setFont(Font().ToQFont());
        view->verticalHeader()->setDefaultSectionSize(QFontMetrics(view->font()).height() + 6);
    }
    applyTitleFont();
}

void TDBGrid::applyTitleFont() {
    if (QTableView* view = View()) view->horizontalHeader()->setFont(titleFont_.ToQFont());
}

void TDBGrid::syncView() {
    QTableView* view = View();
    if (view == nullptr || syncing_) return;
    syncing_ = true;
    TDataLink& link = model_->Link();
    auto* scroll = Widget()->findChild<QScrollBar*>(QStringLiteral("scroll"));
    if (link.Active()) {
        TDataSet* dataSet = link.DataSet();
        const QSignalBlocker block(scroll);
        // The bar counts from 0: with 100 records the range is 0 to 99, and record 42 stands at
        // 41. The limits keep an empty data set, or a record number of 0, at position 0.
        scroll->setRange(0, std::max(0, dataSet->RecordCount() - 1));
        scroll->setPageStep(std::max(1, link.RecordCount()));
        scroll->setValue(std::max(0, dataSet->RecNo() - 1));
        scroll->setEnabled(true);
        if (model_->rowCount() > 0 && model_->columnCount() > 0) {
            // Keeps the user's column when the record changes. With no current cell the column is
            // -1 and becomes 0; column 7 in a data set of four fields becomes 3.
            const int column = std::max(0, view->currentIndex().column());
            const QModelIndex current =
                model_->index(link.ActiveRecord(), std::min(column, model_->columnCount() - 1));
            if (view->currentIndex() != current) {
                // Unblocked, currentRowChanged would be taken for a click and could move the
                // record again. The view listens to the same signals and so misses the change,
                // which is why the viewport is repainted by hand below.
                const QSignalBlocker blockSelection(view->selectionModel());
                view->selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
                view->viewport()->update();
            }
        }
        // Widths are set only for another data set or field count, so columns the user has resized
        // survive ordinary refreshes.
        if (columnsShown_ != model_->columnCount() || columnsDataSet_ != dataSet) {
            columnsShown_ = model_->columnCount();
            columnsDataSet_ = dataSet;
            const QFontMetrics metrics(view->font());
            for (int c = 0; c < columnsShown_; ++c) {
                const TField* field = dataSet->Fields().Fields(c);
                const int chars =
                    std::max(field->DisplayWidth(), static_cast<int>(field->FieldName().size()));
                // Widths follow the longer of display width and field name, up to 40 characters:
                // 60 characters at an average of 6 pixels give 40 * 6 + 8 = 248.
                view->setColumnWidth(c, std::min(40, chars) * metrics.averageCharWidth() + 8);
            }
        }
    } else {
        // Forgetting the count makes the next opening set the column widths afresh, even for the
        // same data set.
        columnsShown_ = -1;
        const QSignalBlocker block(scroll);
        scroll->setRange(0, 0);
        scroll->setEnabled(false);
    }
    syncing_ = false;
}
