/*
 * Checks destruction order, naming and free notifications by comparing a log of what happened with
 * the expected sequence. Probes append to a log that the test owns, so the log is declared ahead
 * of them and outlives them.
 */
#include "Component.h"
#include "Exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records its own destruction and the free notifications it receives.
class Probe : public TComponent {
public:
    Probe(TComponent* owner, std::string tag, std::vector<std::string>& log)
        : TComponent(owner), tag_(std::move(tag)), log_(log) {}
    ~Probe() override { log_.push_back("~" + tag_); }

protected:
    // The base call comes first and drops the request. The name can still be read because the
    // dying component is in its TComponent destructor, where its members are alive.
    void Notification(TComponent* component, TOperation operation) override {
        TComponent::Notification(component, operation);
        if (operation == TOperation::opRemove) log_.push_back(tag_ + " told of " + component->Name());
    }

private:
    std::string tag_;
    std::vector<std::string>& log_;
};

TEST(Component, OwnerDestroysOwnedComponentsLastFirst) {
    std::vector<std::string> log;
    auto* owner = new Probe(nullptr, "owner", log);
    new Probe(owner, "a", log);
    new Probe(owner, "b", log);
    EXPECT_EQ(owner->ComponentCount(), 2);
    delete owner;
    // "~owner" comes first because the derived destructor body runs before the base destructor
    // that deletes the owned components. No "told of" entry appears, as an owner being destroyed
    // is not notified.
    EXPECT_EQ(log, (std::vector<std::string>{"~owner", "~b", "~a"}));
}

TEST(Component, DestroyingAnOwnedComponentLeavesItsOwner) {
    std::vector<std::string> log;
    Probe owner(nullptr, "owner", log);
    auto* a = new Probe(&owner, "a", log);
    a->SetName("A1");
    delete a;
    EXPECT_EQ(owner.ComponentCount(), 0);
    EXPECT_EQ(owner.FindComponent("A1"), nullptr);
}

TEST(Component, NamesAreUniqueWithinAnOwnerWithoutRegardToCase) {
    std::vector<std::string> log;
    Probe owner(nullptr, "owner", log);
    auto* a = new Probe(&owner, "a", log);
    auto* b = new Probe(&owner, "b", log);
    a->SetName("Button1");
    EXPECT_EQ(owner.FindComponent("BUTTON1"), a);
    EXPECT_THROW(b->SetName("button1"), Exception);
    // SetName assigns only after its checks, so a refused name leaves the old one, here empty.
    EXPECT_EQ(b->Name(), "");
    EXPECT_THROW(b->SetName("1abc"), Exception);
    a->SetName("Button1");  // renaming to its own name is no clash
    EXPECT_EQ(a->Name(), "Button1");
}

TEST(Component, FreeNotificationTellsBeforeTheOtherGoes) {
    std::vector<std::string> log;
    Probe owner(nullptr, "owner", log);
    auto* source = new Probe(&owner, "source", log);
    auto* table = new Probe(&owner, "table", log);
    table->SetName("TableMain");
    source->FreeNotification(table);
    delete table;
    // The one that asked is told, then the owner, which loses a component.
    EXPECT_EQ(log,
              (std::vector<std::string>{"~table", "source told of TableMain", "owner told of TableMain"}));
    log.clear();
    delete source;  // the request went with the table: nothing dangles
    // The source was never given a name, hence the blank after "told of".
    EXPECT_EQ(log, (std::vector<std::string>{"~source", "owner told of "}));
}

}  // namespace
