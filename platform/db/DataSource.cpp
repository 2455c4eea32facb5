/*
 * Connects data links to a data set through a pair of lists: the data set lists its sources, and
 * each source lists its links. Attaching or detaching at either level calls linksChanged, so the
 * window can follow the links' buffer counts. Events go out over a copy of the link list, after
 * the pointers have been updated.
 */
#include "DataSource.h"

#include "DataSet.h"

#include <algorithm>

TDataSource::TDataSource(TComponent* owner) : TComponent(owner) {}

TDataSource::~TDataSource() {
    // Nothing may be raised from here: a failing handler of a control is passed over.
    if (dataSet_ != nullptr) {
        TDataSet* dataSet = dataSet_;
        dataSet_ = nullptr;
        std::erase(dataSet->dataSources_, this);
        try {
            dataSet->linksChanged();
        } catch (...) {
        }
    }
    const std::vector<TDataLink*> links = links_;
    links_.clear();
    for (TDataLink* link : links) {
        // Cleared before syncState, so the link already finds itself without a source when it
        // compares its state.
        link->dataSource_ = nullptr;
        try {
            link->syncState();
        } catch (...) {
        }
    }
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
    // Runs before anything is altered, so an exception from a failed post leaves the old binding
    // whole.
    if (dataSet_ != nullptr && dataSet_ != dataSet) dataSet_->CheckBrowseMode();
    TDataSet* old = dataSet_;
    if (old != nullptr) {
        std::erase(old->dataSources_, this);
        RemoveFreeNotification(old);
    }
    dataSet_ = dataSet;
    if (dataSet_ != nullptr) {
        dataSet_->dataSources_.push_back(this);
        FreeNotification(dataSet_);
    }
    if (old != nullptr && old != dataSet_) old->linksChanged();
    if (dataSet_ != nullptr) dataSet_->linksChanged();
    const std::vector<TDataLink*> links = links_;
    for (TDataLink* link : links) {
        // An earlier handler may have detached or destroyed this link, so the pointer is looked up
        // before it is used.
        if (std::find(links_.begin(), links_.end(), link) == links_.end()) continue;
        // Recorded by hand because ActiveChanged is sent regardless; a later syncState then won't
        // repeat it.
        link->wasActive_ = link->Active();
        link->wasEditing_ = link->Editing();
        link->ActiveChanged();
        link->DataSetChanged();
    }
}

void TDataSource::dataSetGone() {
    TDataSet* old = dataSet_;
    dataSet_ = nullptr;
    if (old != nullptr) {
        std::erase(old->dataSources_, this);
        RemoveFreeNotification(old);
    }
    const std::vector<TDataLink*> links = links_;
    for (TDataLink* link : links) {
        if (std::find(links_.begin(), links_.end(), link) == links_.end()) continue;
        link->syncState();
        link->DataSetChanged();
    }
}

void TDataSource::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    // Only a pointer check: the data set has already let go through dataSetGone().
    if (operation == TOperation::opRemove && component == dataSet_) dataSet_ = nullptr;
}

TDataSetState TDataSource::State() const {
    return dataSet_ == nullptr ? TDataSetState::dsInactive : dataSet_->State();
}

void TDataSource::Edit() {
    // State() gives dsInactive for a null data set, so the dsBrowse test also guards the pointer.
    if (autoEdit_ && State() == TDataSetState::dsBrowse) dataSet_->Edit();
}

void TDataSource::addLink(TDataLink* link) {
    links_.push_back(link);
    if (dataSet_ != nullptr) dataSet_->linksChanged();
}

void TDataSource::removeLink(TDataLink* link) {
    // Erased first, so this link's buffer count no longer holds the window large.
    std::erase(links_, link);
    if (dataSet_ != nullptr) dataSet_->linksChanged();
}
