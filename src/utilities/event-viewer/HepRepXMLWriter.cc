#include "event-viewer/HepRepXMLWriter.hh"

#include "event-viewer/GeneralFormat.hh"

#include <charconv>
#include <cmath>
#include <cstring>
#include <iostream>

namespace {

const char* const kFillerTypeName = "Layer Inserted by HepRepXMLWriter";

constexpr std::size_t kIntRoom = 16;      // the digits and sign of an int
constexpr std::size_t kColourRoom = 400;  // the integer digits of the largest double

// The deepest indentation: two units a level of the indented types, one for
// a primitive and one for a point, two spaces a unit.
const char kIndentation[] = "                                                    ";
constexpr std::size_t kIndentRoom = sizeof kIndentation - 1;

// Misuse is reported on standard output, one flushed line per message.
void report(const char* message) { std::cout << message << std::endl; }

// xsd:double has its own spellings for the values %g would print as nan and inf.
const char* nonFiniteText(double value) {
  if (std::isnan(value)) return "NaN";
  return value > 0 ? "INF" : "-INF";
}

// Puts the text at out, where there is room for it, and returns its end.
template <std::size_t N>
char* put(char* out, const char (&text)[N]) {
  std::memcpy(out, text, N - 1);
  return out + N - 1;
}

constexpr std::size_t kDoubleRoom = kFormatGeneral6Room;  // the non-finite spellings need less
char* putDouble(char* out, double value) {
  if (std::isfinite(value)) return FormatGeneral6(value, out);
  const char* text = nonFiniteText(value);
  const std::size_t length = std::strlen(text);
  std::memcpy(out, text, length);
  return out + length;
}

constexpr std::size_t kPointRoom = sizeof "<heprep:point x=\"\" y=\"\" z=\"\">\n" + 3 * kDoubleRoom;

}  // namespace

HepRepXMLWriter::HepRepXMLWriter() : fileIsOpen(false), output(&file) { init(); }

HepRepXMLWriter::~HepRepXMLWriter() {
  if (fileIsOpen) close();
}

void HepRepXMLWriter::init() {
  currentDepth = -1;
  for (int d = 0; d < kMaxDepth; ++d) {
    typeOpen[d] = false;
    instanceOpen[d] = false;
    typeNameAt[d].clear();
  }
  primitiveOpen = false;
  pointOpen = false;
  countTypeIndent();
}

void HepRepXMLWriter::open(const char* fileName) {
  if (fileIsOpen) close();
  if (fileName == nullptr) {
    output.setstate(std::ios::failbit);
    report("HepRepXMLWriter:open No file name given");
    return;
  }
  output.rdbuf(&file);
  line = &scratch;
  flushEachLine = true;
  // Clears the error state on success, sets the fail flag on failure (also
  // while a previous file is still attached).
  if (file.open(fileName, std::ios::out | std::ios::trunc) != nullptr) {
    output.clear();
  } else {
    output.setstate(std::ios::failbit);
  }
  if (!output.good()) {
    std::cout << "HepRepXMLWriter:open Unable to write to file " << fileName << std::endl;
    return;
  }
  writeHeader();
}

void HepRepXMLWriter::openInMemory(GrowingText& text) {
  if (fileIsOpen) close();
  text.clear();
  output.rdbuf(&memory);  // and clears the error state
  line = &text;
  flushEachLine = false;
  writeHeader();
}

void HepRepXMLWriter::writeHeader() {
  beginLine(false);
  line->Append("<?xml version=\"1.0\" ?>");
  endLine();
  beginLine(false);
  line->Append("<heprep:heprep xmlns:heprep=\"http://www.freehep.org/HepRep\"");
  endLine();
  beginLine(false);
  line->Append(
      "  xmlns:xsi=\"http://www.w3.org/1999/XMLSchema-instance\" "
      "xsi:schemaLocation=\"HepRep.xsd\">");
  endLine();
  fileIsOpen = true;
  init();
}

void HepRepXMLWriter::close() {
  endTypes();
  if (!output.good()) {
    report("HepRepXMLWriter:close No file is currently open");
    return;
  }
  // Without a file nothing can be lost; with one, a failed last line or a
  // failed close leaves an incomplete file and must not pass unnoticed.
  const bool attached = output.rdbuf() == &memory || file.is_open();
  beginLine(false);
  line->Append("</heprep:heprep>");
  endLine();
  if (output.rdbuf() == &memory) {
    line = &scratch;  // nothing more reaches the text, as with no file
  } else if (file.close() == nullptr) {
    output.setstate(std::ios::failbit);
  }
  fileIsOpen = false;
  if (attached && !output.good()) report("HepRepXMLWriter:close Unable to complete the file");
}

void HepRepXMLWriter::addType(const char* name, int depth) {
  if (!output.good()) {
    report("HepRepXMLWriter:addType No file is currently open.");
    return;
  }
  if (name == nullptr) {
    report("HepRepXMLWriter:addType No type name given");
    return;
  }
  if (depth > kMaxDepth - 1) depth = kMaxDepth - 1;
  if (depth < 0) depth = 0;

  // On a failed stream a filler's addType returns before it deepens the
  // nesting, so only the stream's state can end the loop.
  while (currentDepth < depth - 1 && output.good()) {
    addType(kFillerTypeName, currentDepth + 1);
    addInstance();
  }
  while (currentDepth > depth) endType();
  endPrimitive();
  if (typeNameAt[depth] == name) return;
  if (typeOpen[depth]) endType();

  typeNameAt[depth].assign(name);
  typeOpen[depth] = true;
  countTypeIndent();
  beginLine(true);
  line->Append("<heprep:type version=\"null\" name=\"");
  line->Append(name);
  line->Append("\">");
  endLine();
  currentDepth = depth;
}

void HepRepXMLWriter::endType() {
  if (currentDepth < 0) return;
  endInstance();
  tagLine("</heprep:type>");
  typeOpen[currentDepth] = false;
  countTypeIndent();
  typeNameAt[currentDepth].clear();
  --currentDepth;
}

void HepRepXMLWriter::endTypes() {
  while (currentDepth >= 0) endType();
}

void HepRepXMLWriter::addInstance() {
  if (!output.good()) {
    report("HepRepXMLWriter:addInstance No file is currently open");
    return;
  }
  if (currentDepth < 0) {
    report("HepRepXMLWriter:addInstance No HepRep Type is currently open");
    return;
  }
  endInstance();
  instanceOpen[currentDepth] = true;
  countTypeIndent();
  tagLine("<heprep:instance>");
}

void HepRepXMLWriter::endInstance() {
  if (currentDepth < 0 || !instanceOpen[currentDepth]) return;
  endPrimitive();
  tagLine("</heprep:instance>");
  instanceOpen[currentDepth] = false;
  countTypeIndent();
}

void HepRepXMLWriter::addPrimitive() {
  if (!output.good()) {
    report("HepRepXMLWriter:addPrimitive No file is currently open");
    return;
  }
  if (currentDepth < 0 || !instanceOpen[currentDepth]) {
    report("HepRepXMLWriter:addPrimitive No HepRep Instance is currently open");
    return;
  }
  endPrimitive();
  primitiveOpen = true;
  tagLine("<heprep:primitive>");
}

void HepRepXMLWriter::endPrimitive() {
  if (!primitiveOpen) return;
  endPoint();
  tagLine("</heprep:primitive>");
  primitiveOpen = false;
}

void HepRepXMLWriter::addPoint(double x, double y, double z) { writePoint(x, y, z, nullptr); }

void HepRepXMLWriter::addPoint(double x, double y, double z, std::string& written) { writePoint(x, y, z, &written); }

void HepRepXMLWriter::writePoint(double x, double y, double z, std::string* written) {
  if (!output.good()) {
    report("HepRepXMLWriter:addPoint No file is currently open");
    return;
  }
  if (!primitiveOpen) {
    report("HepRepXMLWriter:addPoint No HepRep Primitive is currently open");
    return;
  }
  endPoint();
  pointOpen = true;
  // The most frequent line: its room taken once, its pieces put in a row.
  char* at = startLine(true, kPointRoom);
  // The numbers as written, gathered with copies of fixed length (each has
  // the room of a double in the line, and is at most 13 characters), and
  // handed out at once.
  char numbers[3 * 16];
  std::size_t gathered = 0;
  const auto coordinate = [&](char* out, double value) {
    char* const end = putDouble(out, value);
    if (written) {
      std::memcpy(numbers + gathered, out, 16);
      gathered += static_cast<std::size_t>(end - out);
      numbers[gathered++] = ' ';
    }
    return end;
  };
  at = put(at, "<heprep:point x=\"");
  at = coordinate(at, x);
  at = put(at, "\" y=\"");
  at = coordinate(at, y);
  at = put(at, "\" z=\"");
  at = coordinate(at, z);
  finishLine(put(at, "\">"));
  if (written) written->append(numbers, gathered);
}

void HepRepXMLWriter::endPoint() {
  if (!pointOpen) return;
  tagLine("</heprep:point>");
  pointOpen = false;
}

void HepRepXMLWriter::addAttDef(const char* name, const char* desc, const char* type, const char* extra) {
  if (!output.good()) {
    report("HepRepXMLWriter:addAttDef No file is currently open");
    return;
  }
  beginLine(true);
  line->Append("<heprep:attdef extra=\"");
  if (!appendText(extra)) return;
  line->Append("\" name=\"");
  if (!appendText(name)) return;
  line->Append("\" type=\"");
  if (!appendText(type)) return;
  line->Append('"');
  endLine();
  beginLine(true);
  line->Append("  desc=\"");
  if (!appendText(desc)) return;
  line->Append("\"/>");
  endLine();
}

void HepRepXMLWriter::addAttValue(const char* name, const char* value) {
  if (!output.good()) {
    report("HepRepXMLWriter:addAttValue No file is currently open");
    return;
  }
  if (!beginAttValue(name) || !appendText(value)) return;
  endAttValue();
}

void HepRepXMLWriter::addAttValue(const char* name, double value) {
  if (!output.good()) {
    report("HepRepXMLWriter:addAttValue No file is currently open");
    return;
  }
  if (!beginAttValue(name)) return;
  appendDouble(value);
  endAttValue();
}

void HepRepXMLWriter::addAttValue(const char* name, int value) {
  if (!output.good()) {
    report("HepRepXMLWriter:addAttValue No file is currently open");
    return;
  }
  if (!beginAttValue(name)) return;
  char* digits = line->Room(kIntRoom);
  line->Extend(std::to_chars(digits, digits + kIntRoom, value).ptr);
  endAttValue();
}

void HepRepXMLWriter::addAttValue(const char* name, bool value) {
  if (!output.good()) {
    report("HepRepXMLWriter:addAttValue No file is currently open");
    return;
  }
  if (!beginAttValue(name)) return;
  line->Append(value ? "True" : "False");
  endAttValue();
}

void HepRepXMLWriter::addAttValue(const char* name, double red, double green, double blue) {
  if (!output.good()) {
    report("HepRepXMLWriter:addAttValue No file is currently open");
    return;
  }
  if (!beginAttValue(name)) return;
  appendColourComponent(red);
  line->Append(',');
  appendColourComponent(green);
  line->Append(',');
  appendColourComponent(blue);
  endAttValue();
}

void HepRepXMLWriter::countTypeIndent() {
  typeIndentUnits = 0;
  for (int d = 0; d < kMaxIndentDepth && typeOpen[d]; ++d) typeIndentUnits += instanceOpen[d] ? 2 : 1;
}

char* HepRepXMLWriter::startLine(bool indented, std::size_t room) {
  // In memory the line is built where it belongs: nothing to copy at its end.
  if (line == &scratch) scratch.clear();
  char* at = line->Room(kIndentRoom + room);
  if (!indented) return at;
  static_assert(kIndentRoom >= 2 * (2 * kMaxIndentDepth + 2), "room for the deepest indentation");
  // A copy of fixed length is a few moves; the line then keeps what it needs.
  std::memcpy(at, kIndentation, kIndentRoom);
  const int units = typeIndentUnits + (primitiveOpen ? 1 : 0) + (pointOpen ? 1 : 0);
  return at + 2 * units;
}

void HepRepXMLWriter::finishLine(char* end) {
  *end++ = '\n';
  line->Extend(end);
  if (line == &scratch) writeScratch();
}

void HepRepXMLWriter::beginLine(bool indented) { line->Extend(startLine(indented, 0)); }

bool HepRepXMLWriter::appendText(const char* text) {
  if (text != nullptr) {
    line->Append(text);
    return true;
  }
  if (line == &scratch) {
    writeScratch();
  }
  output.setstate(std::ios::badbit);
  return false;
}

void HepRepXMLWriter::appendDouble(double value) { line->Extend(putDouble(line->Room(kDoubleRoom), value)); }

double HepRepXMLWriter::ColourLevel(double component) {
  // Adding 0.0 turns a truncated -0 into 0, as the integer conversion would.
  return std::trunc(component * 255.0) + 0.0;
}

void HepRepXMLWriter::appendColourComponent(double component) {
  const double scaled = ColourLevel(component);
  if (!std::isfinite(scaled)) {
    line->Append(nonFiniteText(scaled));
    return;
  }
  char* digits = line->Room(kColourRoom);
  if (std::fabs(scaled) < 9.0e18) {
    line->Extend(std::to_chars(digits, digits + kColourRoom, static_cast<long long>(scaled)).ptr);
  } else {
    line->Extend(std::to_chars(digits, digits + kColourRoom, scaled, std::chars_format::fixed, 0).ptr);
  }
}

void HepRepXMLWriter::endLine() { finishLine(line->Room(1)); }

void HepRepXMLWriter::writeScratch() {
  output.write(scratch.data(), static_cast<std::streamsize>(scratch.size()));
  if (flushEachLine) output.flush();
}

bool HepRepXMLWriter::beginAttValue(const char* name) {
  beginLine(true);
  line->Append("  <heprep:attvalue showLabel=\"NONE\" name=\"");
  if (!appendText(name)) return false;
  line->Append('"');
  endLine();
  beginLine(true);
  line->Append("    value=\"");
  return true;
}

void HepRepXMLWriter::endAttValue() {
  line->Append("\"/>");
  endLine();
}
