// The converter that the options ask for, the same for every mode of cvconv: a converter of
// code pairs in place (gb2big5, big52gb) or a transcoder (s2t, t2s).
#pragma once

#include "Converter.h"
#include "options/Options.h"

#include <memory>

std::unique_ptr<cvconvert::Converter> MakeConverter(const PairConversion& pairs);
