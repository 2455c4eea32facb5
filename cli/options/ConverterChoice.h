// The converter that the options ask for, the same for every mode of cvconv.
#pragma once

#include "Converter.h"
#include "options/Options.h"

#include <memory>

std::unique_ptr<cvconvert::Converter> MakeConverter(const Options& options);
