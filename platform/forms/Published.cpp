/*
 * Finds a form class's published fields and handlers by scanning its lists in registration order,
 * so the first of two equal names wins.
 */
#include "Published.h"

#include "Component.h"

const TPublishedTable::FieldEntry* TPublishedTable::FindField(const AnsiString& name) const {
    for (const FieldEntry& f : fields_) {
        if (SameText(f.name, name)) return &f;
    }
    return nullptr;
}

const TPublishedTable::HandlerEntry* TPublishedTable::FindHandler(const AnsiString& name) const {
    for (const HandlerEntry& h : handlers_) {
        if (SameText(h.name, name)) return &h;
    }
    return nullptr;
}
