#include "DataStructure/Data.hh"

namespace VANT {

Data::Data(const Data& other) : _spill(other._spill == nullptr ? nullptr : new Spill(*other._spill)) {}

Data& Data::operator=(const Data& other) {
  if (this != &other) SetSpill(other._spill == nullptr ? nullptr : new Spill(*other._spill));
  return *this;
}

Data::~Data() { delete _spill; }

void Data::SetSpill(Spill* spill) {
  if (spill == _spill) return;  // handing back the spill it already owns must not free it
  delete _spill;
  _spill = spill;
}

}  // namespace VANT
