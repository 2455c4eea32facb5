// The published table of a form class: its component fields and its event handlers, each by
// name, as member pointers. The layout reader sets the fields and binds the handlers through
// it. A table is built once (a function-level static) and read-only afterwards.
//
//   const TPublishedTable& published() {
//       static const TPublishedTable table = TPublished<TForm1>("TForm1")
//           .Field("Button1", &TForm1::Button1)
//           .Handler("Button1Click", &TForm1::Button1Click);
//       return table;
//   }
#pragma once

#include "AnsiString.h"
#include "Object.h"

#include <functional>
#include <typeindex>
#include <vector>

class TComponent;
class TForm;

class TPublishedTable {
public:
    struct FieldEntry {
        AnsiString name;
        std::type_index type;  // the field's component class
        // Sets the field of `form` to `component`; false when the component is not of the
        // field's class (the field is then left alone).
        std::function<bool(TForm& form, TComponent* component)> assign;
    };
    struct HandlerEntry {
        AnsiString name;
        std::function<TNotifyEvent(TForm& form)> bind;  // the handler bound to `form`
    };

    // The form class, e.g. "TForm1"; the layout's root object must name it.
    const AnsiString& ClassName() const { return className_; }
    const std::vector<FieldEntry>& Fields() const { return fields_; }
    const std::vector<HandlerEntry>& Handlers() const { return handlers_; }
    // By name, ASCII case ignored; null when not published.
    const FieldEntry* FindField(const AnsiString& name) const;
    const HandlerEntry* FindHandler(const AnsiString& name) const;

protected:
    explicit TPublishedTable(AnsiString className) : className_(std::move(className)) {}

    AnsiString className_;
    std::vector<FieldEntry> fields_;
    std::vector<HandlerEntry> handlers_;
};

template <class Form>
class TPublished : public TPublishedTable {
public:
    explicit TPublished(AnsiString className) : TPublishedTable(std::move(className)) {}

    template <class C>
    TPublished& Field(AnsiString name, C* Form::*member) {
        fields_.push_back(
            {std::move(name), std::type_index(typeid(C)), [member](TForm& form, TComponent* component) {
                 C* typed = dynamic_cast<C*>(component);
                 if (typed == nullptr) return false;
                 static_cast<Form&>(form).*member = typed;
                 return true;
             }});
        return *this;
    }

    TPublished& Handler(AnsiString name, void (Form::*method)(TObject*)) {
        handlers_.push_back({std::move(name), [method](TForm& form) -> TNotifyEvent {
                                 Form* self = &static_cast<Form&>(form);
                                 return [self, method](TObject* sender) { (self->*method)(sender); };
                             }});
        return *this;
    }
};
