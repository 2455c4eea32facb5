// TDataSet: the base of TTable and TQuery. An open data set is a cursor over the records
// of one dBASE table: it has a current record, moves between records, and edits, inserts
// and deletes records, which the engine writes to the table file on Post and Delete.
//
// Records are read from the file on demand: opening reads the table's header only, and
// moving never reads more than the records it passes. Deleted records are hidden.
// RecNo and RecordCount are physical, as the dBASE engine has them: RecNo is the
// position of the current record in the file (1 = first), RecordCount the number of
// records the header holds, deleted ones included. Neither needs a scan of the file.
//
// The data set keeps a window of consecutive visible records around the current one, as
// many as the largest BufferCount of the data links that watch it (see DataSource.h), so
// that a grid can show neighbouring rows without moving the current record.
//
// Values are bytes in the table's code page. Not thread-safe: one thread only.
#pragma once

#include "AnsiString.h"
#include "Component.h"
#include "DBTypes.h"
#include "DbfTable.h"
#include "Field.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

class TDataSource;
class TDatabase;

class TDataSet : public TComponent {
public:
    explicit TDataSet(TComponent* owner);
    // Closes the data set. An unposted, modified record is posted first; if that fails
    // the change is lost (a destructor cannot raise), so close a data set before
    // destroying it when the outcome matters.
    ~TDataSet() override;

    // ---- Opening and closing ----------------------------------------------------------

    // True while the data set is open.
    bool Active() const { return state_ != TDataSetState::dsInactive; }
    // Open() when true, Close() when false.
    void SetActive(bool active);
    // Opens the data set on its first visible record (Bof true), in dsBrowse. No effect
    // when it is open already (the current record stays). On failure raises Exception
    // and the data set stays closed.
    void Open();
    // Closes the data set: its fields are destroyed and State becomes dsInactive. An
    // unposted edit or insert is posted first when it has been modified (cancelled when
    // not); if the post fails its Exception is raised and the data set stays open, in
    // edit, with the change kept. No effect when the data set is closed.
    void Close();

    TDataSetState State() const { return state_; }

    // ---- Fields ---------------------------------------------------------------------

    // The fields of the open data set, in table order; empty when it is closed.
    const TFields& Fields() const { return fields_; }
    int FieldCount() const { return fields_.Count(); }
    // The field of that name (ASCII case ignored), or null; null when closed.
    TField* FindField(const AnsiString& name) const;
    // The field of that name (ASCII case ignored). When there is none, which is always so
    // on a closed data set, raises Exception "<Name()>: Field '<name>' not found.".
    TField* FieldByName(const AnsiString& name) const;

    // ---- Moving ---------------------------------------------------------------------
    // Each of these first posts an unposted change as Close() does (CheckBrowseMode), and
    // raises Exception "<Name()>: Cannot perform this operation on a closed data set."
    // when the data set is closed.

    // To the first visible record; Bof becomes true.
    void First();
    // To the last visible record; Eof becomes true.
    void Last();
    // One record on; at the last record Eof becomes true and the record stays.
    void Next() { MoveBy(1); }
    // One record back; at the first record Bof becomes true and the record stays.
    void Prior() { MoveBy(-1); }
    // Moves `distance` visible records (negative: back) and returns how many it moved,
    // with the sign of the move; fewer at either end, which sets Eof or Bof. Any move
    // clears the flag of the other end.
    int MoveBy(int distance);
    // True after First, or after a move back that met the first record; also when empty.
    bool Bof() const { return bof_; }
    // True after Last, or after a move on that met the last record; also when empty.
    bool Eof() const { return eof_; }
    // True when the open data set has no visible record (or it is closed).
    bool IsEmpty() const;

    // The physical position of the current record in the file, from 1; 0 when there is no
    // current record or the data set is closed, -1 for a record being inserted.
    int RecNo() const;
    // Moves to physical record `recNo` (1..RecordCount), or the first visible record after
    // it when it is deleted, or the last visible one when none follows. For a grid's
    // scroll bar. Raises Exception when `recNo` is out of range.
    void SetRecNo(int recNo);
    // The number of records in the table file, deleted ones included, as its header says
    // (re-read by Refresh); 0 when closed. A table of more than kMaxRecords records is
    // refused by Open (and Refresh, and an append that would pass it) with an Exception
    // naming the file and the count, since record numbers are ints.
    int RecordCount() const;
    static constexpr int kMaxRecords = 2147483647;

    // ---- Editing --------------------------------------------------------------------

    // True when the open data set can be edited (a table file opened for writing, and for
    // a query a live result).
    bool CanModify() const;
    // True when a field's value has changed since Edit, Insert or Append.
    bool Modified() const { return modified_; }
    // Puts the current record in dsEdit after locking it in the table file and re-reading
    // it. No effect in dsEdit or dsInsert. On an empty data set it does Insert. Raises
    // Exception when the data set cannot be modified, or "Record locked by another user."
    // when another process holds the record's lock; the data set then stays in dsBrowse.
    void Edit();
    // Starts a new, blank record before the current one (dBASE keeps no order: on Post it
    // is added at the end of the file and becomes the current record). Posts an unposted
    // change first.
    void Insert();
    // Like Insert, but the new record is shown after the last one.
    void Append();
    // Writes the record being edited or inserted to the table file, releases its lock and
    // returns to dsBrowse on that record, with the rows around it re-read. Data links are asked for their
    // pending values first (UpdateData). On failure raises Exception and stays in edit with the change kept.
    // Raises when not in dsEdit or dsInsert.
    void Post();
    // Drops the change: the record being edited is re-read and unlocked, a record being
    // inserted disappears and the record that was current before comes back. No effect
    // in dsBrowse.
    void Cancel();
    // Deletes the current record (marks it deleted in the file; it is hidden from then on)
    // and moves to the next visible record, or to the previous one when it was the last.
    // In dsInsert it cancels the insert instead. Raises Exception on an empty data set or
    // when the data set cannot be modified or the record is locked by another process.
    void Delete();
    // Posts an unposted change, re-reads the header (records appended by others appear)
    // and the records shown, and stays on the current record, or the nearest visible one
    // when it was deleted meanwhile.
    void Refresh();
    // In dsEdit or dsInsert: Post when modified, Cancel when not. No effect otherwise.
    void CheckBrowseMode();

    // ---- The window of records, for data links -------------------------------------

    // The number of consecutive visible records the window now holds (0 when closed or
    // empty), at most the largest BufferCount of the links on this data set.
    int WindowRecordCount() const { return static_cast<int>(window_.size()); }
    // The row of the window (from 0) that holds the current record.
    int ActiveRecord() const { return active_; }
    // Makes fields read row `row` of the window (0 <= row < WindowRecordCount()) instead
    // of the current record, until SetDisplayRecord(ActiveRecord()) or the next move.
    // Edits always go to the current record whatever row is displayed.
    void SetDisplayRecord(int row);

protected:
    // Opens the engine's table for this data set; raises Exception naming the data set
    // and what is wrong when it cannot. Called by Open only.
    virtual std::unique_ptr<TDbfTable> OpenCursor() = 0;
    // The folder of database `databaseName` for OpenCursor, in the system code page: the
    // registered TDatabase of that name, connected if need be (the data set then belongs to
    // it until it closes), or else the engine alias of that name.
    AnsiString DatabaseFolder(const AnsiString& databaseName);
    // Raises Exception "<Name()>: Cannot perform this operation on an open data set." when
    // open; for properties that only a closed data set may change.
    void CheckInactive() const;
    // Closes the data set for destruction: posts a modified change if it can, drops it
    // otherwise, and never raises. Derived destructors call it while they still exist.
    void CloseForDestruction() noexcept;
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TField;
    friend class TDataSource;
    friend class TDataLink;
    friend class TDatabase;

    struct Row {
        std::int64_t recNo;  // physical, from 0; kNewRecord for a record being inserted
        AnsiString bytes;    // the whole record as stored, deletion flag first
    };
    static constexpr std::int64_t kNewRecord = -1;

    enum class DataEvent { StateChanged, DataSetChanged, Scrolled, RecordChanged, UpdateData };

    void checkActive() const;
    void checkEditing() const;
    void checkRecordCount(std::uint64_t count) const;
    void checkCanModify() const;
    void setDatabase(TDatabase* database);
    void closeCursor() noexcept;
    void makeFields();
    void setState(TDataSetState state);
    void notify(DataEvent event, int distance = 0, TField* field = nullptr);

    int windowCapacity() const;
    // The window's size follows a change of the links' buffer counts; in dsEdit and
    // dsInsert it waits for Post or Cancel, which fill the window anew.
    void linksChanged();
    // Fills the window around physical record `recNo` (a visible one), with it at row
    // `row` when enough records stand before it; an empty window when recNo < 0.
    void resync(std::int64_t recNo, int row);
    // The visible record next to `recNo` in direction `step` (+1 or -1), or -1.
    std::int64_t neighbour(std::int64_t recNo, int step) const;
    // The visible record at `recNo`, else the next one, else the previous one, or -1.
    std::int64_t nearestLive(std::int64_t recNo) const;
    std::int64_t currentRecNo() const;
    void startInsert(bool atEnd);
    void setFlags(bool bof, bool eof);

    // What fields read: the displayed row's bytes, or the record being edited.
    bool displayingEdit() const;
    std::string_view displayBytes() const;
    // A field's value was set: marks the record modified and tells the links.
    void fieldChanged(TField* field);

    TDataSetState state_ = TDataSetState::dsInactive;
    std::unique_ptr<TDbfTable> table_;
    TDbfRecord edit_;  // the record being edited or inserted
    TDatabase* database_ = nullptr;
    TFields fields_;
    std::deque<Row> window_;
    int active_ = 0;
    int display_ = -1;  // the row fields read; -1: the current one
    bool bof_ = true;
    bool eof_ = true;
    bool modified_ = false;
    std::int64_t insertReturn_ = -1;  // the current record before an insert
    std::vector<TDataSource*> dataSources_;
};
