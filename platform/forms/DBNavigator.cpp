/*
 * Lays out a row of buttons that act on the data set behind a data link. A click passes through
 * Application->DispatchEvent to BtnClick, which calls the data set and then updates the buttons.
 * Link events also run updateButtons, so the buttons follow changes made elsewhere, such as in a
 * grid on the same source. One index joins everything: the TNavigateBtn value is also the place in
 * kLooks, buttons_ and the enabled array, and the bit in visible_, so a new order has to be made
 * in all of them together.
 */
#include "DBNavigator.h"

#include "Application.h"
#include "DataSet.h"
#include "DataSource.h"

#include <QMessageBox>
#include <QToolButton>

namespace {

// The hint serves as tooltip and also as the button's object name, so rewording one changes the
// name it is found by.
struct ButtonLook {
    const char16_t* glyph;
    const char* hint;
};

// In the order of TNavigateBtn.
constexpr ButtonLook kLooks[kNavigateButtonCount] = {
    {u"|\u25C0", "First record"}, {u"\u25C0", "Prior record"}, {u"\u25B6", "Next record"},
    {u"\u25B6|", "Last record"},  {u"+", "Insert record"},     {u"\u2212", "Delete record"},
    {u"\u25B2", "Edit record"},   {u"\u2714", "Post edit"},    {u"\u2716", "Cancel edit"},
    {u"\u21BB", "Refresh data"}};

}  // namespace

// Passes on the events that can change which buttons are enabled. RecordChanged is left out,
// because updateButtons reads no field values.
class TDBNavigator::Link : public TDataLink {
public:
    explicit Link(TDBNavigator& navigator) : navigator_(navigator) {}

protected:
    void ActiveChanged() override { navigator_.updateButtons(); }
    void DataSetChanged() override { navigator_.updateButtons(); }
    void DataSetScrolled(int) override { navigator_.updateButtons(); }
    void EditingChanged() override { navigator_.updateButtons(); }

private:
    TDBNavigator& navigator_;
};

TDBNavigator::TDBNavigator(TComponent* owner)
    : TWinControl(owner, new QWidget), link_(std::make_unique<Link>(*this)) {
    QWidget* frame = Widget();
    frame->setFocusPolicy(Qt::StrongFocus);
    for (int i = 0; i < kNavigateButtonCount; ++i) {
        auto* button = new QToolButton(frame);
        button->setObjectName(QString::fromLatin1(kLooks[i].hint));
        button->setText(QString::fromUtf16(kLooks[i].glyph));
        button->setToolTip(QString::fromLatin1(kLooks[i].hint));
        // The buttons stay out of the Tab order; the frame takes the focus, so the navigator is
        // one stop and not one for each button.
        button->setFocusPolicy(Qt::NoFocus);
        const auto which = static_cast<TNavigateBtn>(i);
        QObject::connect(button, &QToolButton::clicked, button, [this, which] {
            Application->DispatchEvent([this, which](TObject*) { BtnClick(which); }, this);
        });
        buttons_[i] = button;
    }
    // Comes after the loop because setting the bounds also places the buttons, and layoutButtons
    // skips those not yet made.
    SetBounds(0, 0, 240, 25);
    updateButtons();
}

// Detaches while the navigator's members still exist, since an event raised by detaching would run
// updateButtons.
TDBNavigator::~TDBNavigator() { link_->SetDataSource(nullptr); }

TDataSource* TDBNavigator::DataSource() const { return link_->DataSource(); }

void TDBNavigator::SetDataSource(TDataSource* source) {
    if (source == link_->DataSource()) return;
    // The old source is released first, while the link still knows it.
    if (link_->DataSource() != nullptr) RemoveFreeNotification(link_->DataSource());
    link_->SetDataSource(source);
    if (source != nullptr) FreeNotification(source);
    updateButtons();
}

void TDBNavigator::Notification(TComponent* component, TOperation operation) {
    TWinControl::Notification(component, operation);
    // The source is going away: the link drops it, and with no active data set every button is
    // then disabled.
    if (operation == TOperation::opRemove && component == link_->DataSource()) {
        link_->SetDataSource(nullptr);
        updateButtons();
    }
}

QToolButton* TDBNavigator::Button(TNavigateBtn button) const {
    return buttons_.at(static_cast<std::size_t>(button));
}

void TDBNavigator::SetVisibleButtons(TButtonSet v) {
    // Bits that belong to no button are dropped.
    visible_ = v & kAllNavigateButtons;
    layoutButtons();
}

void TDBNavigator::SetBounds(int left, int top, int width, int height) {
    TWinControl::SetBounds(left, top, width, height);
    layoutButtons();
}

void TDBNavigator::layoutButtons() {
    int shown = 0;
    for (int i = 0; i < kNavigateButtonCount; ++i) shown += (visible_ >> i) & 1;
    int place = 0;
    for (int i = 0; i < kNavigateButtonCount; ++i) {
        QToolButton* button = buttons_[i];
        if (button == nullptr) continue;
        const bool visible = (visible_ >> i) & 1;
        button->setVisible(visible);
        if (!visible) continue;
        // Spread the width evenly; the first buttons take the pixels left over.
        const int left = place * Width() / shown;
        // Each right edge is computed like the next button's left edge, so rounding leaves neither
        // gap nor overlap: a width of 100 with three buttons shown gives the edges 0, 33, 66 and
        // 100. The divisor cannot be 0 here, as this visible button was itself counted.
        const int right = (place + 1) * Width() / shown;
        button->setGeometry(left, 0, right - left, Height());
        ++place;
    }
}

// Without an active data set dataSet is null, and each condition tests active, directly or through
// canModify, before using it. Browsing a modifiable data set with records enables insert, delete,
// edit and refresh but not post or cancel; once editing starts, post and cancel come on while edit
// and refresh go off.
void TDBNavigator::updateButtons() {
    const bool active = link_->Active();
    TDataSet* dataSet = active ? link_->DataSet() : nullptr;
    const bool editing = active && link_->Editing();
    const bool canModify = active && dataSet->CanModify();
    const bool up = active && !dataSet->Bof();
    const bool down = active && !dataSet->Eof();
    const bool enabled[kNavigateButtonCount] = {up,
                                                up,
                                                down,
                                                down,
                                                canModify,                         // insert
                                                canModify && !dataSet->IsEmpty(),  // delete
                                                canModify && !editing,  // edit (on no record: inserts)
                                                canModify && editing,   // post
                                                canModify && editing,   // cancel
                                                active && !editing};    // refresh
    for (int i = 0; i < kNavigateButtonCount; ++i) {
        if (buttons_[i] != nullptr) buttons_[i]->setEnabled(enabled[i]);
    }
}

void TDBNavigator::BtnClick(TNavigateBtn button) {
    // A click can be handled after the data set has closed, so the link is asked again here and
    // not only when the buttons are enabled.
    if (!link_->Active()) return;
    TDataSet* dataSet = link_->DataSet();
    switch (button) {
        case TNavigateBtn::nbFirst:
            dataSet->First();
            break;
        case TNavigateBtn::nbPrior:
            dataSet->Prior();
            break;
        case TNavigateBtn::nbNext:
            dataSet->Next();
            break;
        case TNavigateBtn::nbLast:
            dataSet->Last();
            break;
        case TNavigateBtn::nbInsert:
            dataSet->Insert();
            break;
        case TNavigateBtn::nbDelete: {
            if (confirmDelete_) {
                QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"),
                                QStringLiteral("Delete record?"), QMessageBox::Ok | QMessageBox::Cancel,
                                Widget() != nullptr ? Widget()->window() : nullptr);
                // With Cancel as the default, pressing Enter by habit deletes nothing.
                box.setDefaultButton(QMessageBox::Cancel);
                if (box.exec() != QMessageBox::Ok) return;
                // The box runs an event loop of its own, in which the data set may be closed
                // before the user answers.
                if (!link_->Active()) return;
            }
            dataSet->Delete();
            break;
        }
        case TNavigateBtn::nbEdit:
            dataSet->Edit();
            break;
        case TNavigateBtn::nbPost:
            dataSet->Post();
            break;
        case TNavigateBtn::nbCancel:
            dataSet->Cancel();
            break;
        case TNavigateBtn::nbRefresh:
            dataSet->Refresh();
            break;
    }
    // Brings the buttons up to date even when the call raised no link event. An exception from the
    // data set leaves the method before this point.
    updateButtons();
}
