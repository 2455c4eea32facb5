/*
 * Reads and writes single columns of a data set's record. A TField stores no value: each read asks
 * the data set for the bytes it displays now, so the same object follows the data set from row to
 * row. Writes go into the data set's edit_ buffer through the table, and the data set is then told
 * of the change. The type derived from the column descriptor at construction steers the text form
 * and the display width.
 */
#include "Field.h"

#include "DataSet.h"
#include "Exception.h"
#include "MessagePrefix.h"

#include <algorithm>
#include <string>

namespace {

TFieldType typeOf(const TDbfField& desc) {
    switch (desc.type) {
        case 'C':
            return TFieldType::ftString;
        case 'N':
            return TFieldType::ftNumeric;
        case 'F':
            return TFieldType::ftFloat;
        case 'B':
            // The letter B serves two kinds of column, so the descriptor tells memo data from a
            // number held in the record.
            return desc.IsMemo() ? TFieldType::ftBlob : TFieldType::ftFloat;
        case 'O':
            return TFieldType::ftFloat;
        case 'I':
            return TFieldType::ftInteger;
        case 'Y':
            return TFieldType::ftCurrency;
        case 'L':
            return TFieldType::ftBoolean;
        case 'D':
            return TFieldType::ftDate;
        case 'T':
        case '@':
            return TFieldType::ftDateTime;
        case 'M':
            return TFieldType::ftMemo;
        case 'G':
        case 'P':
            return TFieldType::ftBlob;
        default:
            return TFieldType::ftUnknown;
    }
}

// The logical words the platform shows (and so must take back), as the engine stores them.
AnsiString storedLogical(const AnsiString& text) {
    // Whole words only: "Yes" becomes "T", while "T", "n" or any other text goes on unchanged to
    // SetFieldText.
    static const char* const yes[] = {"true", "yes"};
    static const char* const no[] = {"false", "no"};
    for (const char* word : yes) {
        if (SameText(text, word)) return "T";
    }
    for (const char* word : no) {
        if (SameText(text, word)) return "F";
    }
    return text;
}

}  // namespace

TField::TField(TDataSet* dataSet, int index, const TDbfField& desc)
    : TComponent(dataSet),
      dataSet_(dataSet),
      index_(index),
      desc_(desc),
      fieldName_(desc.name),
      dataType_(typeOf(desc)),
      size_(desc.width),
      decimals_(desc.type == 'N' || desc.type == 'F' ? desc.decimals : 0) {}

TField::~TField() = default;

// Fixed widths match the text shown: 5 for "False", 10 for "2024-01-31", 6 for "(MEMO)". The label
// can widen the column: a text field of size 2 named QUANTITY gets 8.
int TField::DisplayWidth() const {
    int width = size_;
    switch (dataType_) {
        case TFieldType::ftBoolean:
            width = 5;
            break;
        case TFieldType::ftDate:
            width = 10;
            break;
        case TFieldType::ftDateTime:
            width = 19;
            break;
        case TFieldType::ftMemo:
        case TFieldType::ftBlob:
            width = 6;
            break;
        case TFieldType::ftInteger:
            width = 11;
            break;
        case TFieldType::ftCurrency:
            width = 20;
            break;
        default:
            break;
    }
    return std::max(width, static_cast<int>(fieldName_.size()));
}

bool TField::ReadOnly() const { return !desc_.Writable() || !dataSet_->CanModify(); }

bool TField::IsNull() const {
    const std::string_view record = dataSet_->displayBytes();
    if (record.empty()) return true;
    // A memo's pointer may point at an empty text; that is told without reading the text.
    if (desc_.IsMemo()) {
        TDbfTable& table = *dataSet_->table_;
        // SetAsString writes to edit_, so while that buffer is displayed the memo is judged from
        // it and not from the record bytes.
        const auto index = static_cast<std::size_t>(index_);
        return dataSet_->displayingEdit() ? table.MemoIsEmpty(dataSet_->edit_, index)
                                          : table.MemoIsEmpty(record, index);
    }
    const std::string_view raw = dataSet_->table_->FieldBytes(record, static_cast<std::size_t>(index_));
    // Only spaces count as blank: a stored "  0" is a value, and so is a zero byte in a binary
    // column.
    return std::all_of(raw.begin(), raw.end(), [](char c) { return c == ' '; });
}

AnsiString TField::AsString() const {
    const std::string_view record = dataSet_->displayBytes();
    if (record.empty()) return AnsiString();
    TDbfTable& table = *dataSet_->table_;
    const auto index = static_cast<std::size_t>(index_);
    if (desc_.IsMemo()) {
        if (dataSet_->displayingEdit()) return table.FieldText(dataSet_->edit_, index);
        return table.FieldText(record, index);
    }
    AnsiString text = DecodeFieldText(desc_, table.FieldBytes(record, index));
    switch (dataType_) {
        case TFieldType::ftBoolean:
            if (text == "T") return "True";
            if (text == "F") return "False";
            return text;
        case TFieldType::ftDate:
            // The check comes before the slicing, as substr throws when its start lies past the
            // end of a short text. "20240131" becomes "2024-01-31".
            if (IsDateText(text)) {
                return text.substr(0, 4) + '-' + text.substr(4, 2) + '-' + text.substr(6, 2);
            }
            return text;
        default:
            return text;
    }
}

AnsiString TField::DisplayText() const {
    // Memo and blob cells return before AsString, so painting a grid does not fetch their
    // contents.
    if (dataType_ == TFieldType::ftMemo) return IsNull() ? "(memo)" : "(MEMO)";
    if (dataType_ == TFieldType::ftBlob) return IsNull() ? "(blob)" : "(BLOB)";
    AnsiString text = AsString();
    // Either character ends the text: "one\r\ntwo" shows "one", and a value that starts with a
    // line break shows nothing.
    const std::size_t lineBreak = text.find_first_of("\r\n");
    if (lineBreak != AnsiString::npos) text.resize(lineBreak);
    return text;
}

void TField::SetAsString(const AnsiString& value) {
    // The edit state is checked before the column, so outside edit mode that error comes first,
    // even for a read-only field.
    dataSet_->checkEditing();
    if (ReadOnly()) {
        throw Exception(MessagePrefix(*dataSet_) + "Field '" + fieldName_ + "' cannot be modified.");
    }
    const AnsiString stored = dataType_ == TFieldType::ftBoolean ? storedLogical(value) : value;
    try {
        dataSet_->table_->SetFieldText(dataSet_->edit_, static_cast<std::size_t>(index_), stored);
    } catch (Exception& e) {
        e.PrefixMessage(MessagePrefix(*dataSet_));  // keeps the exception's type (EFileNotFound, ...)
        throw;
    }
    // Reached only when the table accepted the value; a refused one raises no change notice.
    dataSet_->fieldChanged(this);
}

TField* TFields::Fields(int index) const {
    // Tested while still signed: cast to size_t, -1 would turn into a huge index. With no fields,
    // every index is refused.
    if (index < 0 || index >= Count()) {
        throw Exception("Field index " + std::to_string(index) + " out of range (" + std::to_string(Count()) +
                        " fields).");
    }
    return fields_[static_cast<std::size_t>(index)];
}

TField* TFields::FindField(const AnsiString& name) const {
    // The first match in field order wins; callers must expect null for an unknown name.
    const auto it = std::find_if(fields_.begin(), fields_.end(),
                                 [&](const TField* f) { return SameText(f->FieldName(), name); });
    return it == fields_.end() ? nullptr : *it;
}
