// TWinControl: a control that can hold other controls and take the focus. Its children are
// kept in tab order; TabOrder is the control's place among its parent's children that take
// the focus (0 first), and the Qt focus chain follows it. UI thread only.
#pragma once

#include "Control.h"

#include <vector>

class TWinControl : public TControl {
public:
    ~TWinControl() override;  // children that outlive it lose their parent

    int ControlCount() const { return static_cast<int>(controls_.size()); }
    TControl* Controls(int index) const { return controls_.at(index); }

    // The place in the parent's tab order; -1 without a parent. Setting a value past the
    // end puts the control last; the others move up or down to make room.
    int TabOrder() const;
    void SetTabOrder(int v);
    // Whether Tab stops at the control (default true for controls that take the focus).
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool v);

    bool Focused() const;
    void SetFocus();

protected:
    TWinControl(TComponent* owner, QWidget* widget);
    void FontChanged() override;

private:
    friend class TControl;
    void insertControl(TControl* control);
    void removeControl(TControl* control);
    void updateFocusChain();

    std::vector<TControl*> controls_;    // in insertion order
    std::vector<TWinControl*> tabList_;  // in tab order
    int pendingTabOrder_ = -1;           // asked for before the control had a parent
    bool tabStop_ = true;
};
