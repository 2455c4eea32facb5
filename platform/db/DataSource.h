// TDataSource: the component that data-aware controls bind to; it passes on the events of
// its data set to the data links attached to it. TDataLink: a control's connection to a
// data source, through which it is told when the data set opens, closes, moves, changes
// state or changes data, and reads the rows of the data set's window.
//
// A data link belongs to its control (usually a member of it) and is not a component; it
// detaches itself when destroyed. A data source and its data set watch each other with
// free notifications, so either may be destroyed first. Not thread-safe: one thread only.
#pragma once

#include "Component.h"
#include "DBTypes.h"

#include <vector>

class TDataLink;
class TDataSet;
class TField;

class TDataSource : public TComponent {
public:
    explicit TDataSource(TComponent* owner);
    ~TDataSource() override;

    TDataSet* DataSet() const { return dataSet_; }
    // Binds the data source to `dataSet` (null: none), anew on every call: every link is
    // told ActiveChanged and DataSetChanged, even when the data set is the same. When the
    // data set it leaves has an unposted change, that change is posted first; if the post
    // fails its Exception is raised and nothing is switched.
    void SetDataSet(TDataSet* dataSet);

    // The data set's state; dsInactive when there is none.
    TDataSetState State() const;

    // When true (the default), a control may put the data set in edit when the user starts
    // typing, through Edit() or TDataLink::Edit().
    bool AutoEdit() const { return autoEdit_; }
    void SetAutoEdit(bool autoEdit) { autoEdit_ = autoEdit; }
    // Puts the data set in dsEdit when AutoEdit is on and it is in dsBrowse (see
    // TDataSet::Edit for its errors). No effect otherwise.
    void Edit();

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TDataLink;
    friend class TDataSet;

    void addLink(TDataLink* link);
    void removeLink(TDataLink* link);
    // Called by the data set while it still exists, as it goes.
    void dataSetGone();

    TDataSet* dataSet_ = nullptr;
    bool autoEdit_ = true;
    std::vector<TDataLink*> links_;
};

// Derive from TDataLink and override the events the control needs. Each event is called
// after the data set has changed, on the thread of the data set; an event may read the
// data set and its fields, but should not move it or change its state.
class TDataLink {
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* DataSource() const { return dataSource_; }
    // Attaches the link to `dataSource` (null: none); tells ActiveChanged when that changes
    // whether the link is active.
    void SetDataSource(TDataSource* dataSource);
    // The data source's data set, or null.
    TDataSet* DataSet() const;
    // True when the link's data source has a data set and it is open.
    bool Active() const;
    // True when the data set is in dsEdit or dsInsert.
    bool Editing() const;

    // How many rows the control shows (1 for a single-record control, the visible rows for
    // a grid). The data set keeps a window as large as the largest BufferCount among its
    // links (every link sees that same window), re-read at once in dsBrowse and after
    // Post or Cancel in dsEdit and dsInsert. Values below 1 count as 1.
    int BufferCount() const { return bufferCount_; }
    void SetBufferCount(int count);
    // The rows the window now holds: 0..(the window's size), 0 when inactive or empty.
    int RecordCount() const;
    // The row of the window that holds the current record.
    int ActiveRecord() const;
    // Makes the fields read row `row` of the window, so that a grid can draw every row:
    // set each row in turn, read the fields, then set back ActiveRecord(). Raises
    // Exception when `row` is outside 0..RecordCount()-1.
    void SetActiveRecord(int row);

    // Asks the data source to put the data set in edit (AutoEdit); returns Editing().
    bool Edit();
    // Moves the data set (TDataSet::MoveBy) and returns how far it moved; 0 when inactive.
    int MoveBy(int distance);

protected:
    // The data set opened or closed, or the link moved to another data source or data set.
    virtual void ActiveChanged() {}
    // Much has changed (opened, First, Last, a far jump, Refresh, Post of an insert,
    // Cancel, Delete): redraw everything.
    virtual void DataSetChanged() {}
    // The current record moved; the window's rows moved by `distance` (positive: toward
    // the end, 0: the current record only moved within the window). Defaults to
    // DataSetChanged().
    virtual void DataSetScrolled(int distance);
    // A value of the current record changed: `field`, or several (null), for example
    // after Edit re-read it or Post wrote it.
    virtual void RecordChanged(TField* field) { (void)field; }
    // The data set entered or left dsEdit or dsInsert.
    virtual void EditingChanged() {}
    // Before Post: write any value the control holds that is not yet in its field.
    virtual void UpdateData() {}

private:
    friend class TDataSource;
    friend class TDataSet;

    // Tells ActiveChanged and EditingChanged when those have changed since last told.
    void syncState();

    TDataSource* dataSource_ = nullptr;
    int bufferCount_ = 1;
    bool wasActive_ = false;
    bool wasEditing_ = false;
};
