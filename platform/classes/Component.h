// TComponent: the base of every component. A component has a name and an owner. Owned
// components are made with new; the owner destroys them when it is destroyed itself, the
// last created first. Components that refer to another ask it for a free notification and
// are told before it goes. Not thread-safe: components live on the thread that made them.
#pragma once

#include "AnsiString.h"
#include "Object.h"

#include <vector>

enum class TOperation { opInsert, opRemove };

class TComponent : public TObject {
public:
    // Creates the component owned by `owner` (none when null).
    explicit TComponent(TComponent* owner);
    // Destroys every owned component, then tells those that asked for a free
    // notification, then leaves the owner.
    ~TComponent() override;

    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    const AnsiString& Name() const { return name_; }
    // Renames the component. Raises Exception when the owner already owns a component of
    // that name (compared without regard to ASCII case), or when `name` is not empty and
    // not an identifier.
    void SetName(const AnsiString& name);

    TComponent* Owner() const { return owner_; }
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const { return components_.at(index); }
    // The owned component of that name (ASCII case ignored), or null.
    TComponent* FindComponent(const AnsiString& name) const;

    // Asks that `this` be told, through Notification(component, opRemove), before
    // `component` is destroyed. The request is dropped when either side goes.
    void FreeNotification(TComponent* component);
    void RemoveFreeNotification(TComponent* component);

protected:
    // Called on the owner when a component is inserted or removed, and on every
    // component that asked for a free notification of one that is being destroyed.
    virtual void Notification(TComponent* component, TOperation operation);

private:
    void insertComponent(TComponent* component);
    void removeComponent(TComponent* component);

    AnsiString name_;
    TComponent* owner_ = nullptr;
    std::vector<TComponent*> components_;
    std::vector<TComponent*> freeNotifies_;
    bool destroying_ = false;
};

// True when `a` and `b` are equal without regard to ASCII case.
bool SameText(const AnsiString& a, const AnsiString& b);
