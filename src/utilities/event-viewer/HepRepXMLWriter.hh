#pragma once

#include <fstream>
#include <ostream>
#include <streambuf>
#include <string>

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
  void openInMemory(std::string& text);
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

  // The three header lines; the file is then open and its nesting reset.
  void writeHeader();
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

  // Appends what is written to a caller's text; with none attached, every
  // write fails, as a file stream's does with no file.
  class TextBuffer : public std::streambuf {
   public:
    void attach(std::string* target) { text = target; }

   protected:
    std::streamsize xsputn(const char* data, std::streamsize size) override;
    int_type overflow(int_type c) override;

   private:
    std::string* text = nullptr;  // not owned
  };

  bool fileIsOpen;
  int currentDepth;
  bool typeOpen[kMaxDepth];
  bool instanceOpen[kMaxDepth];
  std::string typeNameAt[kMaxDepth];
  std::filebuf file;          // the file of open
  TextBuffer memory;          // the text of openInMemory
  std::ostream output;        // writes through file or memory; its state is the writer's
  bool flushEachLine = true;  // false in memory, where nothing waits to be read
  bool primitiveOpen;
  bool pointOpen;
  std::string scratch;  // the line being built for the file; reused, so writing allocates once
  // Where the current line is built: scratch, or the end of the text of
  // openInMemory (not owned), which then needs no copy of it.
  std::string* line = &scratch;
};
