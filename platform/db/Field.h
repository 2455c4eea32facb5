// TField: one column of an open data set, reading and writing the value of that column
// in the data set's current record. TFields: the list of a data set's fields.
//
// A data set makes its fields when it opens and destroys them when it closes: a TField*
// is valid only while its data set stays open (it is owned by the data set). Values are
// byte strings in the table's code page exactly as the engine stores them; nothing here
// translates them. Not thread-safe: fields live on the thread of their data set.
#pragma once

#include "AnsiString.h"
#include "Component.h"
#include "DBTypes.h"
#include "DbfField.h"

#include <vector>

class TDataSet;

class TField : public TComponent {
public:
    ~TField() override;

    TDataSet* DataSet() const { return dataSet_; }
    // The column's name as the table stores it (dBASE names are upper case ASCII).
    const AnsiString& FieldName() const { return fieldName_; }
    // What a grid puts over the column: the field name.
    const AnsiString& DisplayLabel() const { return fieldName_; }
    TFieldType DataType() const { return dataType_; }
    // The stored width in bytes (for a memo, the width of its block pointer).
    int Size() const { return size_; }
    // Digits after the decimal point of a numeric field; 0 for other types.
    int Decimals() const { return decimals_; }
    // The position of the field in its data set's Fields list, from 0.
    int Index() const { return index_; }
    // Characters a grid column needs to show the value and its label.
    int DisplayWidth() const;
    // True for a type that this platform can show but not write, or a field of a data set
    // that cannot be modified.
    bool ReadOnly() const;

    // True when the value is blank (all spaces, or no value stored).
    bool IsNull() const;

    // The value as text, from the record that the data set's fields now read (the current
    // record, or the row a data link chose with SetActiveRecord):
    //  - character field: the stored bytes up to the first zero byte, trailing blanks
    //    dropped (leading blanks kept);
    //  - numeric and float: the stored digits without the padding blanks ("3.50");
    //  - logical: "True" or "False";
    //  - date: "YYYY-MM-DD" (a stored text that is no date is shown as it stands);
    //  - memo: the memo's bytes as stored;
    //  - read-only types: their usual text form.
    // The empty string for a blank value, and for a data set with no current record (an
    // empty table), never an error while the data set is open.
    AnsiString AsString() const;

    // What a grid cell shows: AsString, except that a memo shows "(MEMO)", or "(memo)"
    // when it is empty, and a value is cut at its first line break.
    AnsiString DisplayText() const;

    // Sets the value of the current record, which must be in dsEdit or dsInsert. The empty
    // string stores a blank value. Raises Exception, naming the data set, the field and
    // the value, and leaves the record unchanged, when:
    //  - the data set is not in edit or insert mode;
    //  - the field is read-only;
    //  - character field: the value is longer than the field's width (nothing is cut);
    //  - numeric and float: not a decimal number ([+-]digits[.digits]), more decimals than
    //    the field keeps, or too wide for the field;
    //  - logical: not one of T, F, Y, N, True, False, Yes, No (any case);
    //  - date: not a real date written YYYY-MM-DD or YYYYMMDD.
    // Otherwise the value is stored in the record buffer (padded as the format wants) and
    // written to the file on Post; data links are told through RecordChanged(this).
    void SetAsString(const AnsiString& value);

    // Stores a blank value; same conditions as SetAsString("").
    void Clear() { SetAsString(AnsiString()); }

private:
    friend class TDataSet;
    TField(TDataSet* dataSet, int index, const TDbfField& desc);

    TDataSet* dataSet_;
    int index_;
    TDbfField desc_;
    AnsiString fieldName_;
    TFieldType dataType_;
    int size_;
    int decimals_;
};

class TFields {
public:
    int Count() const { return static_cast<int>(fields_.size()); }
    // The field at `index`; raises Exception when the index is out of range.
    TField* Fields(int index) const;
    TField* operator[](int index) const { return Fields(index); }
    // The field of that name, compared without regard to ASCII case, or null.
    TField* FindField(const AnsiString& name) const;

    auto begin() const { return fields_.begin(); }
    auto end() const { return fields_.end(); }

private:
    friend class TDataSet;
    std::vector<TField*> fields_;  // owned by the data set (as components)
};
