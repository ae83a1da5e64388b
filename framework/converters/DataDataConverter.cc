/*
 * Copy-constructs the new record; ConverterBase::convert has already refused null, so
 * dereferencing is valid.
 */
#include "converters/DataDataConverter.hh"

namespace VANT {

Data* DataDataConverter::_convert(const Data* data) const { return new Data(*data); }

}  // namespace VANT
