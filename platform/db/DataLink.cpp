/*
 * Connects a control to the data set behind a data source: questions and moves are passed on to
 * the data set, and changes of its state come back as events. With no open data set the counts and
 * moves answer 0, while choosing a row raises an exception.
 */
#include "DataSet.h"
#include "DataSource.h"
#include "Exception.h"

#include <algorithm>

TDataLink::~TDataLink() {
    // No events to this link: the control that derived from it is gone already. The
    // window shrinks for the others, which reads nothing; their handlers may still fail.
    if (dataSource_ != nullptr) {
        try {
            dataSource_->removeLink(this);
        } catch (...) {
        }
    }
}

void TDataLink::SetDataSource(TDataSource* dataSource) {
    if (dataSource == dataSource_) return;
    if (dataSource_ != nullptr) dataSource_->removeLink(this);
    dataSource_ = dataSource;
    if (dataSource_ != nullptr) dataSource_->addLink(this);
    // Switching between two open data sets raises no ActiveChanged here, since the remembered flag
    // stays true.
    syncState();
}

TDataSet* TDataLink::DataSet() const { return dataSource_ == nullptr ? nullptr : dataSource_->DataSet(); }

bool TDataLink::Active() const {
    const TDataSet* dataSet = DataSet();
    return dataSet != nullptr && dataSet->Active();
}

bool TDataLink::Editing() const {
    const TDataSet* dataSet = DataSet();
    return dataSet != nullptr &&
           (dataSet->State() == TDataSetState::dsEdit || dataSet->State() == TDataSetState::dsInsert);
}

void TDataLink::syncState() {
    const bool active = Active();
    if (active != wasActive_) {
        // Stored before the event, so that a nested call from the handler does not report the same
        // change again.
        wasActive_ = active;
        ActiveChanged();
    }
    const bool editing = Editing();
    if (editing != wasEditing_) {
        wasEditing_ = editing;
        EditingChanged();
    }
}

void TDataLink::SetBufferCount(int count) {
    // At least one row is needed to hold the current record.
    count = std::max(count, 1);
    if (count == bufferCount_) return;
    bufferCount_ = count;
    if (TDataSet* dataSet = DataSet()) dataSet->linksChanged();
}

int TDataLink::RecordCount() const { return Active() ? DataSet()->WindowRecordCount() : 0; }

int TDataLink::ActiveRecord() const { return Active() ? DataSet()->ActiveRecord() : 0; }

void TDataLink::SetActiveRecord(int row) {
    if (!Active()) throw Exception("The data link has no open data set.");
    DataSet()->SetDisplayRecord(row);
}

bool TDataLink::Edit() {
    if (dataSource_ != nullptr) dataSource_->Edit();
    // Tells whether the data set is being edited now, also when it already was before the call.
    return Editing();
}

int TDataLink::MoveBy(int distance) { return Active() ? DataSet()->MoveBy(distance) : 0; }

void TDataLink::DataSetScrolled(int distance) {
    (void)distance;
    // The distance is dropped: a scroll is handled as a change of the whole data set.
    DataSetChanged();
}
