// TDBNavigator: a row of buttons that move through and change the data set of its
// DataSource: first, prior, next, last, insert, delete, edit, post, cancel, refresh, each
// with a hint. The buttons follow the data set through a data link: all disabled without a
// data source or an open data set; first and prior disabled on the first record (Bof), next
// and last on the last (Eof); on a data set that can be modified, insert always, delete
// when there is a record, edit while browsing; post and cancel only while editing or
// inserting; refresh while browsing. With ConfirmDelete (default true) delete first asks
// "Delete record?". A failing operation is shown in the error box. Tab stops at the navigator
// as one control; its buttons take no focus. UI thread only.
#pragma once

#include "WinControl.h"

#include <array>
#include <memory>

class TDataSource;
class QToolButton;

enum class TNavigateBtn : std::uint8_t {
    nbFirst,
    nbPrior,
    nbNext,
    nbLast,
    nbInsert,
    nbDelete,
    nbEdit,
    nbPost,
    nbCancel,
    nbRefresh
};
inline constexpr int kNavigateButtonCount = 10;
// A set of buttons, bit (1 << button).
using TButtonSet = std::uint16_t;
inline constexpr TButtonSet kAllNavigateButtons = (1u << kNavigateButtonCount) - 1;

class TDBNavigator : public TWinControl {
public:
    explicit TDBNavigator(TComponent* owner);
    ~TDBNavigator() override;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* source);

    // The buttons shown, spread evenly over the width; default all ten.
    TButtonSet VisibleButtons() const { return visible_; }
    void SetVisibleButtons(TButtonSet v);
    bool ConfirmDelete() const { return confirmDelete_; }
    void SetConfirmDelete(bool v) { confirmDelete_ = v; }

    // Does what pressing the button does (also when it is hidden or disabled, as long as
    // there is an open data set).
    void BtnClick(TNavigateBtn button);

    QToolButton* Button(TNavigateBtn button) const;  // for tests

    void SetBounds(int left, int top, int width, int height) override;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    class Link;
    void updateButtons();
    void layoutButtons();

    std::unique_ptr<Link> link_;
    std::array<QToolButton*, kNavigateButtonCount> buttons_{};
    TButtonSet visible_ = kAllNavigateButtons;
    bool confirmDelete_ = true;
};
