/*
 * Moves through and edits the records of a table by way of a small window of rows held in memory,
 * where active_ is the row of the current record. An edit or insert works on edit_, a copy apart
 * from the window, until Post writes it or Cancel drops it. Moves, inserts, Refresh and Close
 * first call CheckBrowseMode, which settles a pending change. Once window, flags and state agree,
 * notify passes the event through the data sources to their links. Record numbers are zero-based
 * inside and one-based in RecNo, SetRecNo and messages.
 */
#include "DataSet.h"

#include "AliasConfig.h"
#include "DataSource.h"
#include "Database.h"
#include "Exception.h"
#include "FileSystemNames.h"
#include "MessagePrefix.h"

#include <algorithm>
#include <string>

TDataSet::TDataSet(TComponent* owner) : TComponent(owner) {}

TDataSet::~TDataSet() {
    // Comes before the sources let go, because posting a pending change and reporting the new
    // state both go through their links.
    CloseForDestruction();
    // Copy: each data source leaves the list as it lets go.
    const std::vector<TDataSource*> sources = dataSources_;
    for (TDataSource* source : sources) {
        try {
            source->dataSetGone();
        } catch (...) {
            // A control's handler failed; nothing can be raised from a destructor.
        }
    }
}

// ---- Opening and closing ------------------------------------------------------------

void TDataSet::SetActive(bool active) {
    if (active) {
        Open();
    } else {
        Close();
    }
}

void TDataSet::Open() {
    if (Active()) return;
    // Until the first window is read no event has been sent, so a failure can be undone by
    // closeCursor alone and the data set is simply closed again.
    try {
        table_ = OpenCursor();
        checkRecordCount(table_->RecordCount());
        makeFields();
        state_ = TDataSetState::dsBrowse;
        resync(table_->NextLive(0), 0);
    } catch (...) {
        closeCursor();
        throw;
    }
    setFlags(true, window_.empty());
    notify(DataEvent::StateChanged);
    notify(DataEvent::DataSetChanged);
}

void TDataSet::Close() {
    if (!Active()) return;
    // If posting the pending change fails, the exception leaves from here and the data set stays
    // open with the change still in edit_.
    CheckBrowseMode();
    closeCursor();
    notify(DataEvent::StateChanged);
    notify(DataEvent::DataSetChanged);
}

void TDataSet::CloseForDestruction() noexcept {
    if (!Active()) return;
    // Only a change already marked in modified_ is posted; otherwise the links are not asked for
    // their text.
    if ((state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) && modified_) {
        try {
            Post();
        } catch (...) {
            // Nothing can be raised from here; the change is dropped with the cursor.
        }
    }
    closeCursor();
    try {
        notify(DataEvent::StateChanged);  // the data sources tell DataSetChanged as they let go
    } catch (...) {
    }
}

void TDataSet::closeCursor() noexcept {
    if (table_ && state_ == TDataSetState::dsEdit) {
        // The record number comes from the window, so the lock has to be released before the
        // window is cleared below.
        const std::int64_t recNo = currentRecNo();
        try {
            if (recNo >= 0) table_->UnlockRecord(static_cast<std::uint32_t>(recNo));
        } catch (...) {
            // The lock goes with the file anyway.
        }
    }
    state_ = TDataSetState::dsInactive;
    // Field pointers that callers obtained from FindField or FieldByName are invalid from here on;
    // reopening makes new fields.
    for (TField* field : fields_.fields_) delete field;
    fields_.fields_.clear();
    window_.clear();
    active_ = 0;
    display_ = -1;
    edit_ = TDbfRecord();
    modified_ = false;
    insertReturn_ = -1;
    setFlags(true, true);
    table_.reset();
    setDatabase(nullptr);
}

void TDataSet::makeFields() {
    const std::vector<TDbfField>& descs = table_->Fields();
    fields_.fields_.reserve(descs.size());
    for (std::size_t i = 0; i < descs.size(); ++i) {
        // A field's index is its position among the table's field descriptions.
        fields_.fields_.push_back(new TField(this, static_cast<int>(i), descs[i]));
    }
}

AnsiString TDataSet::DatabaseFolder(const AnsiString& databaseName) {
    // A TDatabase of that name takes precedence over a configured alias. This data set stays
    // attached to it until closeCursor calls setDatabase(nullptr).
    if (TDatabase* database = TDatabase::Find(databaseName)) {
        database->Open();
        setDatabase(database);
        return database->Directory();
    }
    std::string folder;
    try {
        folder = AliasFolder(databaseName);
    } catch (Exception& e) {
        FileSystemMessageToCodePage(e);
        throw;
    }
    try {
        return FromFileSystemName(folder);  // the program holds names in the system code page
    } catch (Exception& e) {
        e.PrefixMessage("Alias '" + databaseName + "': ");
        throw;
    }
}

// Attachment and free notification are made and dropped together, so that the database knows its
// data sets and a data set learns when its database is destroyed.
void TDataSet::setDatabase(TDatabase* database) {
    if (database_ == database) return;
    if (database_ != nullptr) {
        database_->detach(this);
        RemoveFreeNotification(database_);
    }
    database_ = database;
    if (database_ != nullptr) {
        database_->attach(this);
        FreeNotification(database_);
    }
}

void TDataSet::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    // The database is already in its destructor, so the pointer is just cleared, without calling
    // detach.
    if (operation == TOperation::opRemove && component == database_) database_ = nullptr;
}

// ---- Checks and messages ------------------------------------------------------------

void TDataSet::checkActive() const {
    if (!Active()) {
        throw Exception(MessagePrefix(*this) + "Cannot perform this operation on a closed data set.");
    }
}

void TDataSet::CheckInactive() const {
    if (Active()) {
        throw Exception(MessagePrefix(*this) + "Cannot perform this operation on an open data set.");
    }
}

// False for a closed data set as well, which has no table.
bool TDataSet::CanModify() const { return table_ && !table_->ReadOnly(); }

void TDataSet::checkCanModify() const {
    if (!CanModify()) {
        throw Exception(MessagePrefix(*this) + "Cannot modify a read-only data set.");
    }
}

// ---- Fields -----------------------------------------------------------------------

TField* TDataSet::FindField(const AnsiString& name) const { return fields_.FindField(name); }

TField* TDataSet::FieldByName(const AnsiString& name) const {
    TField* field = FindField(name);
    if (field == nullptr) throw Exception(MessagePrefix(*this) + "Field '" + name + "' not found.");
    return field;
}

// ---- The window ---------------------------------------------------------------------

int TDataSet::windowCapacity() const {
    // The largest request wins: links asking for 1 and 10 rows give a window of 10. Without links
    // it still holds the current record.
    int capacity = 1;
    for (const TDataSource* source : dataSources_) {
        for (const TDataLink* link : source->links_) capacity = std::max(capacity, link->bufferCount_);
    }
    return capacity;
}

std::int64_t TDataSet::neighbour(std::int64_t recNo, int step) const {
    if (step > 0) return table_->NextLive(recNo + 1);
    // Record 0 has nothing before it; answering here keeps a negative number from being passed to
    // PriorLive.
    return recNo <= 0 ? TDbfTable::kNoRecord : table_->PriorLive(recNo - 1);
}

std::int64_t TDataSet::nearestLive(std::int64_t recNo) const {
    const std::int64_t count = table_->RecordCount();
    if (count == 0) return TDbfTable::kNoRecord;
    // Looks forward first, then back. In a table of 5 records with 3 and 4 deleted, a request for
    // 7 is clamped to 4, finds nothing after it and ends at 2.
    recNo = std::clamp<std::int64_t>(recNo, 0, count - 1);
    const std::int64_t next = table_->NextLive(recNo);
    return next >= 0 ? next : table_->PriorLive(recNo);
}

std::int64_t TDataSet::currentRecNo() const {
    return window_.empty() ? TDbfTable::kNoRecord : window_[static_cast<std::size_t>(active_)].recNo;
}

// Rebuilds the window around `recNo`, placing it at `row` if enough records lie before it. With 4
// rows, record 1 and row 2, only record 0 precedes it, so the window becomes 0, 1, 2, 3 with row 1
// active. A negative recNo leaves the window empty.
void TDataSet::resync(std::int64_t recNo, int row) {
    window_.clear();
    active_ = 0;
    display_ = -1;
    if (recNo < 0) return;
    const std::size_t capacity = static_cast<std::size_t>(windowCapacity());
    // Callers may pass a row outside the window, such as -1 from Delete; it is brought into range
    // here.
    const std::size_t before = static_cast<std::size_t>(std::clamp(row, 0, static_cast<int>(capacity) - 1));
    const auto read = [this](std::int64_t at) {
        return Row{at, AnsiString(table_->Record(static_cast<std::uint32_t>(at)))};
    };
    window_.push_back(read(recNo));
    while (window_.size() <= before) {
        const std::int64_t prior = neighbour(window_.front().recNo, -1);
        if (prior < 0) break;
        window_.push_front(read(prior));
    }
    // Only the current record and those before it have been read so far, so the current one is the
    // last.
    active_ = static_cast<int>(window_.size()) - 1;
    while (window_.size() < capacity) {
        const std::int64_t next = neighbour(window_.back().recNo, +1);
        if (next < 0) break;
        window_.push_back(read(next));
    }
    // Near the end of the table the spare rows are filled from above. With 4 rows, record 9 the
    // last and row 0, this adds 8, 7 and 6, and active_ moves from 0 to 3.
    while (window_.size() < capacity) {
        const std::int64_t prior = neighbour(window_.front().recNo, -1);
        if (prior < 0) break;
        window_.push_front(read(prior));
        ++active_;
    }
}

void TDataSet::linksChanged() {
    // While a record is edited or inserted the window keeps its size, as re-reading it would lose
    // the row of a new record.
    if (state_ != TDataSetState::dsBrowse || window_.empty()) return;
    const std::size_t capacity = static_cast<std::size_t>(windowCapacity());
    if (window_.size() == capacity) return;
    if (window_.size() > capacity) {
        // Shrinking reads nothing (so it cannot fail): rows after the current one go
        // first, then rows before it.
        while (window_.size() > capacity && active_ + 1 < WindowRecordCount()) window_.pop_back();
        // With 5 rows, row 3 active and room for 2, the loop above drops one row and this one
        // drops two, leaving the current record at row 1.
        while (window_.size() > capacity) {
            window_.pop_front();
            --active_;
        }
        display_ = -1;
    } else {
        // A window smaller than asked for that already reaches both ends stays as it is.
        if (neighbour(window_.front().recNo, -1) < 0 && neighbour(window_.back().recNo, +1) < 0) return;
        resync(currentRecNo(), active_);
    }
    notify(DataEvent::DataSetChanged);
}

void TDataSet::SetDisplayRecord(int row) {
    if (row < 0 || row >= WindowRecordCount()) {
        throw Exception(MessagePrefix(*this) + "Row " + std::to_string(row) + " is outside the " +
                        std::to_string(WindowRecordCount()) + " rows shown.");
    }
    // -1 stands for the current record. Choosing another row changes only what displayBytes
    // returns; the current record stays where it is.
    display_ = row == active_ ? -1 : row;
}

// The edit buffer belongs to the current row alone; other rows show their window copy even during
// an edit.
bool TDataSet::displayingEdit() const {
    return (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) &&
           (display_ < 0 || display_ == active_);
}

std::string_view TDataSet::displayBytes() const {
    if (window_.empty()) return {};
    if (displayingEdit()) return edit_.bytes;
    return window_[static_cast<std::size_t>(display_ < 0 ? active_ : display_)].bytes;
}

// ---- Moving -------------------------------------------------------------------------

void TDataSet::setFlags(bool bof, bool eof) {
    bof_ = bof;
    eof_ = eof;
}

bool TDataSet::IsEmpty() const { return window_.empty(); }

int TDataSet::RecNo() const {
    // Gives 0 when there is no record, -1 for a new record not yet in the file, and otherwise the
    // number counted from 1.
    if (!Active() || window_.empty()) return 0;
    if (state_ == TDataSetState::dsInsert) return -1;
    return static_cast<int>(currentRecNo() + 1);
}

// Counts the table's records including deleted ones, so it can exceed the number that can be
// visited.
int TDataSet::RecordCount() const { return table_ ? static_cast<int>(table_->RecordCount()) : 0; }

void TDataSet::First() {
    checkActive();
    CheckBrowseMode();
    resync(table_->NextLive(0), 0);
    setFlags(true, window_.empty());
    notify(DataEvent::DataSetChanged);
}

void TDataSet::Last() {
    checkActive();
    CheckBrowseMode();
    const std::int64_t count = table_->RecordCount();
    // The last live record is asked for on the bottom row, so that the rows above it are filled
    // with its predecessors.
    resync(count == 0 ? TDbfTable::kNoRecord : table_->PriorLive(count - 1), windowCapacity() - 1);
    setFlags(window_.empty(), true);
    notify(DataEvent::DataSetChanged);
}

// Steps record by record and slides the window only when the step leaves it. With rows 0, 1, 2,
// row 2 active and record 3 the last, MoveBy(2) slides to 1, 2, 3, then finds no further record,
// sets eof and returns 1. The result has the sign of the distance.
int TDataSet::MoveBy(int distance) {
    checkActive();
    CheckBrowseMode();
    if (distance == 0) return 0;
    const bool wasBof = bof_;
    const bool wasEof = eof_;
    if (window_.empty()) {
        setFlags(true, true);
        return 0;
    }
    display_ = -1;
    const int step = distance > 0 ? 1 : -1;
    const std::size_t capacity = static_cast<std::size_t>(windowCapacity());
    int moved = 0;
    int scrolled = 0;
    bool hitEnd = false;
    while (moved != distance) {
        const int target = active_ + step;
        if (target >= 0 && target < WindowRecordCount()) {
            active_ = target;
        } else {
            const std::int64_t from = step > 0 ? window_.back().recNo : window_.front().recNo;
            const std::int64_t at = neighbour(from, step);
            if (at < 0) {
                // Set only by a step that finds no record: landing exactly on the last record does
                // not yet turn eof on.
                hitEnd = true;
                break;
            }
            // Reuse the row that drops out of a full window, and its buffer.
            Row row{at, AnsiString()};
            if (window_.size() >= capacity) {
                if (step > 0) {
                    row.bytes = std::move(window_.front().bytes);
                    window_.pop_front();
                } else {
                    row.bytes = std::move(window_.back().bytes);
                    window_.pop_back();
                }
                // Only rows dropped from a full window count as scrolling; moving within the
                // window gives a distance of 0.
                scrolled += step;
            }
            row.bytes.assign(table_->Record(static_cast<std::uint32_t>(at)));
            if (step > 0) {
                window_.push_back(std::move(row));
                active_ = WindowRecordCount() - 1;
            } else {
                window_.push_front(std::move(row));
                active_ = 0;
            }
        }
        moved += step;
    }
    setFlags(step < 0 && hitEnd, step > 0 && hitEnd);
    // Links are told even if no record was passed but a flag changed, as when moving on from the
    // last record turns eof on.
    if (moved != 0 || bof_ != wasBof || eof_ != wasEof) notify(DataEvent::Scrolled, scrolled);
    return moved;
}

void TDataSet::SetRecNo(int recNo) {
    checkActive();
    CheckBrowseMode();
    if (recNo < 1 || recNo > RecordCount()) {
        throw Exception(MessagePrefix(*this) + "Record number " + std::to_string(recNo) + " is outside 1.." +
                        std::to_string(RecordCount()) + ".");
    }
    // A deleted record cannot be current: asking for number 3 when it is deleted leads to the next
    // live one, or to the one before if none follows. The row on screen is kept where possible.
    resync(nearestLive(recNo - 1), active_);
    setFlags(window_.empty(), window_.empty());
    notify(DataEvent::DataSetChanged);
}

// ---- Editing ------------------------------------------------------------------------

void TDataSet::setState(TDataSetState state) {
    // Links hear only of real changes of state. Callers set up the window and edit_ beforehand,
    // since handlers may read them at once.
    if (state_ == state) return;
    state_ = state;
    notify(DataEvent::StateChanged);
}

void TDataSet::Edit() {
    checkActive();
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) return;
    // With no record to change, editing starts a new one instead.
    if (window_.empty()) {
        Insert();
        return;
    }
    checkCanModify();
    const auto recNo = static_cast<std::uint32_t>(currentRecNo());
    // Locked before it is loaded, so that the copy being edited includes what others wrote up to
    // now. The call stands outside the try block because a lock that was not obtained must not be
    // released.
    table_->LockRecord(recNo);  // ERecordLocked as it stands: the message is the user's
    try {
        edit_ = table_->LoadRecord(recNo);
        // An asterisk in the first byte marks a deleted dBASE record; the window may still show it
        // as it was when read earlier.
        if (!edit_.bytes.empty() && edit_.bytes[0] == '*') {
            throw Exception(MessagePrefix(*this) + "Record " + std::to_string(recNo + 1) +
                            " has been deleted by another user.");
        }
    } catch (...) {
        // The state is still dsBrowse, in which closeCursor would not release this lock.
        table_->UnlockRecord(recNo);
        edit_ = TDbfRecord();
        throw;
    }
    window_[static_cast<std::size_t>(active_)].bytes = edit_.bytes;
    display_ = -1;
    modified_ = false;
    setState(TDataSetState::dsEdit);
    notify(DataEvent::RecordChanged);
}

void TDataSet::Insert() { startInsert(false); }

void TDataSet::Append() { startInsert(true); }

void TDataSet::startInsert(bool atEnd) {
    checkActive();
    CheckBrowseMode();
    checkCanModify();
    edit_ = table_->NewRecord();
    modified_ = false;
    // Remembered before the window changes, so that Cancel can return to this record; negative
    // when there was none.
    insertReturn_ = currentRecNo();
    const std::size_t capacity = static_cast<std::size_t>(windowCapacity());
    Row row{kNewRecord, edit_.bytes};
    if (atEnd) {
        const std::int64_t count = table_->RecordCount();
        resync(count == 0 ? TDbfTable::kNoRecord : table_->PriorLive(count - 1),
               static_cast<int>(capacity) - 1);
        // With 3 rows and records 0 to 9 the window goes from 7, 8, 9 to 8, 9 and the new row,
        // which is active.
        window_.push_back(std::move(row));
        if (window_.size() > capacity) window_.pop_front();
        active_ = WindowRecordCount() - 1;
        setFlags(false, true);
    } else {
        // The new row takes the index of the current record, so active_ need not change. With 3
        // rows showing 4, 5, 6 and 5 current, the window becomes 4, new, 5. The place is only for
        // display: Post appends the record to the table.
        window_.insert(window_.begin() + active_, std::move(row));
        if (window_.size() > capacity) window_.pop_back();
        setFlags(false, false);
    }
    display_ = -1;
    setState(TDataSetState::dsInsert);
    notify(DataEvent::DataSetChanged);
}

void TDataSet::checkRecordCount(std::uint64_t count) const {
    // RecordCount and RecNo narrow their results to int, so a table is refused when opened,
    // refreshed or appended to beyond this limit.
    if (count <= std::uint64_t(kMaxRecords)) return;
    Exception e(table_->Name() + ": " + std::to_string(count) +
                " records are more than a data set can hold (" + std::to_string(kMaxRecords) + ").");
    PrefixFileSystemMessage(e, *this);  // the engine names the file as the file system does
    throw e;
}

void TDataSet::checkEditing() const {
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) {
        throw Exception(MessagePrefix(*this) + "Data set not in edit or insert mode.");
    }
}

void TDataSet::Post() {
    checkEditing();
    // Lets the links hand in text that a control still holds before the record is written.
    notify(DataEvent::UpdateData);
    if (state_ == TDataSetState::dsEdit) {
        const auto recNo = static_cast<std::uint32_t>(currentRecNo());
        // If writing fails, the state, the lock and edit_ are all kept, so the user can correct
        // the record or cancel. The lock is released only after the write.
        table_->WriteRecord(recNo, edit_);
        table_->UnlockRecord(recNo);
        edit_ = TDbfRecord();
        modified_ = false;
        resync(recNo, active_);  // the rows around it are re-read as well
        setState(TDataSetState::dsBrowse);
        notify(DataEvent::DataSetChanged);
    } else {
        // Checked for the count after the insert, before the file is touched.
        checkRecordCount(std::uint64_t(table_->RecordCount()) + 1);
        const std::uint32_t recNo = table_->AppendRecord(edit_);
        edit_ = TDbfRecord();
        modified_ = false;
        insertReturn_ = -1;
        // The record becomes current under the number the table gave it, which may be far from
        // where the new row was shown.
        resync(recNo, active_);
        setFlags(false, false);
        setState(TDataSetState::dsBrowse);
        notify(DataEvent::DataSetChanged);
    }
}

// Drops the change without asking the links for pending text, and does nothing in the other
// states.
void TDataSet::Cancel() {
    if (state_ == TDataSetState::dsEdit) {
        const std::int64_t recNo = currentRecNo();
        table_->UnlockRecord(static_cast<std::uint32_t>(recNo));
        edit_ = TDbfRecord();
        modified_ = false;
        // Re-read from the table, and by nearestLive, since another user can delete the record
        // once it is unlocked.
        resync(nearestLive(recNo), active_);
        setState(TDataSetState::dsBrowse);
        notify(DataEvent::DataSetChanged);
    } else if (state_ == TDataSetState::dsInsert) {
        edit_ = TDbfRecord();
        modified_ = false;
        // Back to the record that was current before the insert, or to an empty window if there
        // was none.
        const std::int64_t back = insertReturn_ < 0 ? TDbfTable::kNoRecord : nearestLive(insertReturn_);
        insertReturn_ = -1;
        resync(back, active_);
        setFlags(window_.empty(), window_.empty());
        setState(TDataSetState::dsBrowse);
        notify(DataEvent::DataSetChanged);
    }
}

void TDataSet::Delete() {
    checkActive();
    // A new record is not in the file yet, so deleting it means abandoning it.
    if (state_ == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    if (window_.empty()) {
        throw Exception(MessagePrefix(*this) + "Cannot perform this operation on an empty data set.");
    }
    checkCanModify();
    const std::int64_t recNo = currentRecNo();
    if (state_ == TDataSetState::dsEdit) {
        // The lock is held: delete under it, then let it go with the dropped change.
        table_->DeleteRecord(static_cast<std::uint32_t>(recNo));
        table_->UnlockRecord(static_cast<std::uint32_t>(recNo));
        edit_ = TDbfRecord();
        modified_ = false;
    } else {
        table_->DeleteRecord(static_cast<std::uint32_t>(recNo));
    }
    // The following record takes the place of the deleted one: with 0, 1, 2 shown and 1 deleted,
    // record 2 becomes current at row 1. If none follows, the one before becomes current, one row
    // up, and eof is set.
    std::int64_t next = neighbour(recNo, +1);
    int row = active_;
    bool wasLast = false;
    if (next < 0) {
        next = neighbour(recNo, -1);
        row = active_ - 1;
        wasLast = true;
    }
    resync(next, row);
    setFlags(window_.empty(), window_.empty() || wasLast);
    setState(TDataSetState::dsBrowse);
    notify(DataEvent::DataSetChanged);
}

void TDataSet::Refresh() {
    checkActive();
    CheckBrowseMode();
    const std::int64_t current = currentRecNo();
    table_->Refresh();
    checkRecordCount(table_->RecordCount());
    // A data set that was empty starts at the first live record, as others may have added some;
    // otherwise the current record is kept, or its nearest neighbour if it was deleted.
    const std::int64_t target = current < 0 ? table_->NextLive(0) : nearestLive(current);
    resync(target, active_);
    if (window_.empty()) {
        setFlags(true, true);
    } else if (target != current) {
        setFlags(false, false);
    }
    notify(DataEvent::DataSetChanged);
}

void TDataSet::CheckBrowseMode() {
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
    // Asked before modified_ is tested, because text still held by a control marks the record as
    // changed only when it is handed in.
    notify(DataEvent::UpdateData);
    if (modified_) {
        // An exception from Post passes through the caller, so a move or close that would lose the
        // change does not take place.
        Post();
    } else {
        Cancel();
    }
}

// ---- Events -------------------------------------------------------------------------

void TDataSet::notify(DataEvent event, int distance, TField* field) {
    // Copies: a handler may detach a link or a data source while being told.
    const std::vector<TDataSource*> sources = dataSources_;
    for (TDataSource* source : sources) {
        // A source that has left the list may already be destroyed, so its pointer is only
        // compared until it is found there.
        if (std::find(dataSources_.begin(), dataSources_.end(), source) == dataSources_.end()) continue;
        const std::vector<TDataLink*> links = source->links_;
        for (TDataLink* link : links) {
            // The same check for links. One attached while the event is being sent is not in the
            // copy and does not get this event from the loop.
            if (std::find(source->links_.begin(), source->links_.end(), link) == source->links_.end()) {
                continue;
            }
            switch (event) {
                case DataEvent::StateChanged:
                    link->syncState();
                    break;
                case DataEvent::DataSetChanged:
                    link->DataSetChanged();
                    break;
                case DataEvent::Scrolled:
                    link->DataSetScrolled(distance);
                    break;
                case DataEvent::RecordChanged:
                    link->RecordChanged(field);
                    break;
                case DataEvent::UpdateData:
                    link->UpdateData();
                    break;
            }
        }
    }
}

void TDataSet::fieldChanged(TField* field) {
    // This flag makes CheckBrowseMode post the record instead of cancelling, so it is set before
    // the links are told.
    modified_ = true;
    notify(DataEvent::RecordChanged, 0, field);
}
