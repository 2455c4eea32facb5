/*
 * Builds a table converter from the options' direction alone; the caller owns it.
 */
#include "ConverterChoice.h"

std::unique_ptr<cvconvert::Converter> MakeConverter(const Options& options) {
    return cvconvert::MakeTableConverter(options.direction);
}
