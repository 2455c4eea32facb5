// How the data components start their error messages: with the name of the component at
// fault ("TableMain: Field 'LWTM' not found.").
#pragma once

#include "AnsiString.h"
#include "Component.h"

// "<component's Name>: ", or nothing for an unnamed component.
inline AnsiString MessagePrefix(const TComponent& component) {
    return component.Name().empty() ? AnsiString() : component.Name() + ": ";
}
