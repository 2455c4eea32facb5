// TObject, the root of the class tree, and TNotifyEvent, the event that passes the
// object it comes from (a button's OnClick, say).
#pragma once

#include <functional>

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* sender)>;
