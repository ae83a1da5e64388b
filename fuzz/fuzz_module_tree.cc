// A module-tree file, with whatever it includes, through DrovModule.
#include <cstdint>
#include <string>

#include "Geometry/DrovModule.hh"
#include "Utils/Exception.hh"
#include "fuzz/FuzzSupport.hh"

namespace {
std::string g_folder;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_folder = fuzz::EnterScratchFolder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The input may include itself by name, which must end at the include limit.
  const std::string path = g_folder + "/ParentGeometryFile.dat";
  fuzz::WriteFile(path, reinterpret_cast<const char*>(data), size);
  try {
    DrovModule root(path);
    for (const DrovModule* module : root.findModulesByName("ParentGeometryFile.dat/Tracker0.dat")) {
      if (module->daughter(0) != nullptr) (void)module->daughter(0)->globalPosition();
      (void)module->globalRotation();
    }
  } catch (const VANT::Exceptions::Exception&) {
    // Bad files are expected to be refused with the framework exception.
  }
  return 0;
}
