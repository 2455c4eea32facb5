// Builds a form from its stored layout (format in LAYOUT.md): creates the components through
// LayoutClasses(), owned by the form, sets their properties, resolves references, binds
// events to the handlers and sets the fields that `published` lists. Call it from the form
// class's constructor body:
//
//   TForm1::TForm1(TComponent* owner) : TForm(owner) { ReadLayout(*this, kLayout, published()); }
//
// Raises Exception ("Layout of TForm1: ...") on the first thing that does not match; the
// components made so far stay owned by the form and go with it. UI thread only.
#pragma once

#include "Published.h"

#include <string_view>

class TForm;

void ReadLayout(TForm& form, std::string_view layoutUtf8, const TPublishedTable& published);
