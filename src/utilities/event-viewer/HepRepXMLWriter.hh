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
  // A file still open is completed, as close would, so nothing is lost.
  ~HepRepXMLWriter();
  HepRepXMLWriter(const HepRepXMLWriter&) = delete;
  HepRepXMLWriter& operator=(const HepRepXMLWriter&) = delete;

  void init();
  void open(const char* fileName);
  void close();
  // False once a write, an open or a close has failed, until an open succeeds:
  // after close, true means the file is complete on disk.
  bool good() const { return output.good(); }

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

  // The level written for a colour component: times 255, truncated toward zero.
  static double ColourLevel(double component);

 private:
  static constexpr int kMaxDepth = 50;
  static constexpr int kMaxIndentDepth = 12;

  // Appends the indentation of the current nesting to the line being built.
  void indent();
  // Starts a new line: the indentation, unless the line is a header or root line.
  void beginLine(bool indented);
  // Appends a caller's text; a null text writes what the line holds so far and
  // marks the stream bad, so the line is never completed.
  bool appendText(const char* text);
  void appendDouble(double value);
  void appendColourComponent(double component);
  // Ends the line and hands it to the file in one write and one flush.
  void endLine();
  // Writes the first attvalue line and starts the second, up to the value.
  bool beginAttValue(const char* name);
  void endAttValue();

  bool fileIsOpen;
  int currentDepth;
  bool typeOpen[kMaxDepth];
  bool instanceOpen[kMaxDepth];
  std::string typeNameAt[kMaxDepth];
  std::ofstream output;
  bool primitiveOpen;
  bool pointOpen;
  std::string line;  // reused for every line, so writing allocates once
};
