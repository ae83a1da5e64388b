/*
 * Gives every copy its own clone of the spill, so each Data can delete its spill without touching
 * another's.
 */
#include "DataStructure/Data.hh"

#include "OwnedPointer.hh"

namespace VANT {

Data::Data(const Data& other) : _spill(OwnedPointer::CloneOrNull(other._spill)) {}

Data& Data::operator=(const Data& other) {
  if (this != &other) SetSpill(OwnedPointer::CloneOrNull(other._spill));
  return *this;
}

Data::~Data() { delete _spill; }

void Data::SetSpill(Spill* spill) { OwnedPointer::Replace(_spill, spill); }

}  // namespace VANT
