#pragma once

#include "DataStructure/Spill.hh"

namespace VANT {

// The top-level record of one spill. Owns its spill; copies are deep.
class Data {
 public:
  Data() = default;
  Data(const Data& other);
  Data& operator=(const Data& other);
  virtual ~Data();

  Spill* GetSpill() const { return _spill; }  // null when none
  // Takes ownership of the spill (null allowed) and deletes the previous one.
  void SetSpill(Spill* spill);

 private:
  Spill* _spill = nullptr;  // owned
};

}  // namespace VANT
