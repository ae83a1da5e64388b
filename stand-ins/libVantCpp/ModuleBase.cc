/*
 * Keeps a module's class name and forwards birth and death to their underscored counterparts.
 */
#include "API/ModuleBase.hh"

namespace VANT {

ModuleBase::ModuleBase(const std::string& classname) : _classname(classname) {}

ModuleBase::~ModuleBase() = default;

void ModuleBase::birth(const std::string& datacards) { _birth(datacards); }

void ModuleBase::death() { _death(); }

}  // namespace VANT
