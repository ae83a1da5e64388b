#pragma once

#include <cstddef>
#include <cstring>
#include <fstream>
#include <ostream>
#include <streambuf>
#include <string>

#include "event-viewer/GrowingText.hh"

// Streams one HepRep XML file at a time, element by element. Remembers which
// elements are open and closes them itself when a sibling or shallower element
// starts, or at close. Misuse prints one "HepRepXMLWriter:<operation> ..." line
// on standard output and writes nothing; the writer never throws or exits.
// Every line of a file is flushed, so the file on disk is complete up to the
// last line. The same document can be written into memory instead, for a
// caller that writes the finished file itself, at once.
class HepRepXMLWriter {
 public:
  HepRepXMLWriter();
  // A file still open is completed, as close would, so nothing is lost.
  ~HepRepXMLWriter();
  HepRepXMLWriter(const HepRepXMLWriter&) = delete;
  HepRepXMLWriter& operator=(const HepRepXMLWriter&) = delete;

  void init();
  void open(const char* fileName);
  // As open, but the lines go to the end of text (not owned; emptied first),
  // unflushed, until close. text must outlive the writer's use of it.
  void openInMemory(GrowingText& text);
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
  // addPoint, and the three numbers as the point's line writes them appended
  // to written, each followed by one space.
  void addPoint(double x, double y, double z, std::string& written);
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

  // The three header lines; the file is then open and its nesting reset.
  void writeHeader();
  // addPoint, with the numbers appended to written when it is given.
  void writePoint(double x, double y, double z, std::string* written);
  // The indentation of the open types and instances, counted again whenever
  // one opens or closes: lines far outnumber those changes.
  void countTypeIndent();
  // Starts a new line, with room for room bytes after its indentation (none
  // for a header or root line), and returns where they go.
  char* startLine(bool indented, std::size_t room);
  // Ends the line at end, where there is room for its newline, and hands it
  // to the file in one write and one flush.
  void finishLine(char* end);
  // A line of one tag; the room of the literal's terminator takes the newline.
  template <std::size_t N>
  void tagLine(const char (&tag)[N]) {
    char* at = startLine(true, N);
    std::memcpy(at, tag, N - 1);
    finishLine(at + N - 1);
  }
  // Starts a new line that is then appended to: as startLine.
  void beginLine(bool indented);
  // Appends a caller's text; a null text writes what the line holds so far and
  // marks the stream bad, so the line is never completed.
  bool appendText(const char* text);
  void appendDouble(double value);
  void appendColourComponent(double component);
  // Ends the line and hands it to the file in one write and one flush.
  void endLine();
  // The write, and the flush when every line is flushed, of the line built for the file.
  void writeScratch();
  // Writes the first attvalue line and starts the second, up to the value.
  bool beginAttValue(const char* name);
  void endAttValue();

  // The stream of a document in memory, whose lines are built in the text
  // itself: nothing is written through it, and anything written after close
  // fails, as a file stream's write does with no file.
  class NoFile : public std::streambuf {};

  bool fileIsOpen;
  int currentDepth;
  bool typeOpen[kMaxDepth];
  bool instanceOpen[kMaxDepth];
  std::string typeNameAt[kMaxDepth];
  std::filebuf file;          // the file of open
  NoFile memory;              // stands for the text of openInMemory
  std::ostream output;        // writes through file or memory; its state is the writer's
  bool flushEachLine = true;  // false in memory, where nothing waits to be read
  bool primitiveOpen;
  bool pointOpen;
  int typeIndentUnits = 0;  // two spaces each
  GrowingText scratch;      // the line being built for the file; reused, so writing allocates once
  // Where the current line is built: scratch, or the end of the text of
  // openInMemory (not owned), which then needs no copy of it.
  GrowingText* line = &scratch;
};
