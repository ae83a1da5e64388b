#pragma once

#include <fstream>
#include <string>

// Streams one HepRep XML file at a time, element by element. Remembers which
// elements are open and closes them itself when a sibling or shallower element
// starts, or at close. Misuse prints one "HepRepXMLWriter:<operation> ..." line
// on standard output and writes nothing; the writer never throws or exits.
// Every line is flushed, so the file on disk is complete up to the last line.
class HepRepXMLWriter {
 public:
  HepRepXMLWriter();

  void init();
  void open(const char* fileName);
  void close();

  void addType(const char* name, int depth);
  void endType();
  void endTypes();
  void addInstance();
  void endInstance();
  void addPrimitive();
  void endPrimitive();
  void addPoint(double x, double y, double z);
  void endPoint();

  void addAttDef(const char* name, const char* desc, const char* type, const char* extra);
  void addAttValue(const char* name, const char* value);
  void addAttValue(const char* name, double value);
  void addAttValue(const char* name, int value);
  void addAttValue(const char* name, bool value);
  // Colour components in 0..1, written as integers 0..255 (truncated, not clamped).
  void addAttValue(const char* name, double red, double green, double blue);

 private:
  static constexpr int kMaxDepth = 50;
  static constexpr int kMaxIndentDepth = 12;

  void indent();

  bool fileIsOpen;
  int currentDepth;
  bool typeOpen[kMaxDepth];
  bool instanceOpen[kMaxDepth];
  std::string typeNameAt[kMaxDepth];
  std::ofstream output;
  bool primitiveOpen;
  bool pointOpen;
};
