#pragma once

#include <string>
#include <vector>

#include "DataStructure/ThreeVector.hh"

// One node of the detector's geometry module tree, read from a module-tree file.
// The root is named after the file's base name; a daughter's name is its
// parent's name, "/", and its own ("ParentGeometryFile.dat/Tracker0.dat").
// Positions in mm, rotations as nine elements row by row (xx, xy, ... zz).
class DrovModule {
 public:
  // Reads the file (and the files it includes). Throws VANT::Exceptions::Exception
  // (level 0, location "DrovModule::DrovModule") naming the file and line of a fault.
  explicit DrovModule(const std::string& file_name);
  DrovModule(const DrovModule&) = delete;
  DrovModule& operator=(const DrovModule&) = delete;
  virtual ~DrovModule();

  const std::string& name() const { return _name; }
  DrovModule* mother() const { return _mother; }  // not owned; null for the root
  int numberOfDaughters() const { return static_cast<int>(_daughters.size()); }
  // Null when there is no daughter i.
  DrovModule* daughter(int i) const;

  // Every module of this subtree (this one included), depth first in file order,
  // whose full name equals name.
  std::vector<const DrovModule*> findModulesByName(const std::string& name) const;

  VANT::ThreeVector position() const { return _position; }  // in the mother's frame
  VANT::ThreeVector rotation() const { return _rotation; }  // angles about x, y, z, degrees
  VANT::ThreeVector dimensions() const { return _dimensions; }
  VANT::ThreeVector globalPosition() const { return _global_position; }
  std::vector<double> globalRotation() const { return _global_rotation; }

 private:
  struct Builder;
  DrovModule(const std::string& name, DrovModule* mother);

  std::string _name;
  DrovModule* _mother = nullptr;        // not owned
  std::vector<DrovModule*> _daughters;  // owned
  VANT::ThreeVector _position;
  VANT::ThreeVector _rotation;
  VANT::ThreeVector _dimensions;
  VANT::ThreeVector _global_position;
  std::vector<double> _global_rotation = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};
