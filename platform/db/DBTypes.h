// Types shared by the data components: the state of a data set and the type of a field.
#pragma once

// What a data set is doing. dsInactive: closed. dsBrowse: open, moving between records.
// dsEdit: the current record is being changed (and is locked in the table file).
// dsInsert: a new record, not yet in the file, is being filled in.
enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

// The type of a field, from its dBASE type letter.
enum class TFieldType {
    ftUnknown,   // a type this platform does not know: shown as its stored bytes, read-only
    ftString,    // C: text of fixed width, bytes in the table's code page
    ftNumeric,   // N: a decimal number kept as its text
    ftFloat,     // F (and Visual FoxPro B): a floating-point number
    ftInteger,   // Visual FoxPro I: a 32-bit integer (read-only)
    ftCurrency,  // Visual FoxPro Y (read-only)
    ftBoolean,   // L: True, False or empty
    ftDate,      // D: a date, shown as YYYY-MM-DD
    ftDateTime,  // Visual FoxPro T (read-only)
    ftMemo,      // M: text of any length kept in the memo file
    ftBlob,      // G, P, binary memo: bytes kept in the memo file (read-only)
};
