#include "event-viewer/HepRepXMLWriter.hh"

#include "event-viewer/GeneralFormat.hh"

#include <charconv>
#include <cmath>
#include <cstring>
#include <iostream>

namespace {

const char* const kFillerTypeName = "Layer Inserted by HepRepXMLWriter";

// Misuse is reported on standard output, one flushed line per message.
void report(const char* message) { std::cout << message << std::endl; }

// xsd:double has its own spellings for the values %g would print as nan and inf.
const char* nonFiniteText(double value) {
  if (std::isnan(value)) return "NaN";
  return value > 0 ? "INF" : "-INF";
}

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

void HepRepXMLWriter::openInMemory(std::string& text) {
  if (fileIsOpen) close();
  text.clear();
  memory.attach(&text);
  output.rdbuf(&memory);  // and clears the error state
  line = &text;
  flushEachLine = false;
  writeHeader();
}

void HepRepXMLWriter::writeHeader() {
  beginLine(false);
  *line += "<?xml version=\"1.0\" ?>";
  endLine();
  beginLine(false);
  *line += "<heprep:heprep xmlns:heprep=\"http://www.freehep.org/HepRep\"";
  endLine();
  beginLine(false);
  *line +=
      "  xmlns:xsi=\"http://www.w3.org/1999/XMLSchema-instance\" "
      "xsi:schemaLocation=\"HepRep.xsd\">";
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
  *line += "</heprep:heprep>";
  endLine();
  if (output.rdbuf() == &memory) {
    memory.attach(nullptr);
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
  beginLine(true);
  *line += "<heprep:type version=\"null\" name=\"";
  *line += name;
  *line += "\">";
  endLine();
  currentDepth = depth;
}

void HepRepXMLWriter::endType() {
  if (currentDepth < 0) return;
  endInstance();
  beginLine(true);
  *line += "</heprep:type>";
  endLine();
  typeOpen[currentDepth] = false;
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
  beginLine(true);
  *line += "<heprep:instance>";
  endLine();
}

void HepRepXMLWriter::endInstance() {
  if (currentDepth < 0 || !instanceOpen[currentDepth]) return;
  endPrimitive();
  beginLine(true);
  *line += "</heprep:instance>";
  endLine();
  instanceOpen[currentDepth] = false;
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
  beginLine(true);
  *line += "<heprep:primitive>";
  endLine();
}

void HepRepXMLWriter::endPrimitive() {
  if (!primitiveOpen) return;
  endPoint();
  beginLine(true);
  *line += "</heprep:primitive>";
  endLine();
  primitiveOpen = false;
}

void HepRepXMLWriter::addPoint(double x, double y, double z) {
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
  beginLine(true);
  *line += "<heprep:point x=\"";
  appendDouble(x);
  *line += "\" y=\"";
  appendDouble(y);
  *line += "\" z=\"";
  appendDouble(z);
  *line += "\">";
  endLine();
}

void HepRepXMLWriter::endPoint() {
  if (!pointOpen) return;
  beginLine(true);
  *line += "</heprep:point>";
  endLine();
  pointOpen = false;
}

void HepRepXMLWriter::addAttDef(const char* name, const char* desc, const char* type, const char* extra) {
  if (!output.good()) {
    report("HepRepXMLWriter:addAttDef No file is currently open");
    return;
  }
  beginLine(true);
  *line += "<heprep:attdef extra=\"";
  if (!appendText(extra)) return;
  *line += "\" name=\"";
  if (!appendText(name)) return;
  *line += "\" type=\"";
  if (!appendText(type)) return;
  *line += '"';
  endLine();
  beginLine(true);
  *line += "  desc=\"";
  if (!appendText(desc)) return;
  *line += "\"/>";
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
  char digits[16];
  line->append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
  endAttValue();
}

void HepRepXMLWriter::addAttValue(const char* name, bool value) {
  if (!output.good()) {
    report("HepRepXMLWriter:addAttValue No file is currently open");
    return;
  }
  if (!beginAttValue(name)) return;
  *line += value ? "True" : "False";
  endAttValue();
}

void HepRepXMLWriter::addAttValue(const char* name, double red, double green, double blue) {
  if (!output.good()) {
    report("HepRepXMLWriter:addAttValue No file is currently open");
    return;
  }
  if (!beginAttValue(name)) return;
  appendColourComponent(red);
  *line += ',';
  appendColourComponent(green);
  *line += ',';
  appendColourComponent(blue);
  endAttValue();
}

void HepRepXMLWriter::indent() {
  int units = 0;
  for (int d = 0; d < kMaxIndentDepth && typeOpen[d]; ++d) units += instanceOpen[d] ? 2 : 1;
  if (primitiveOpen) ++units;
  if (pointOpen) ++units;
  line->append(2 * static_cast<size_t>(units), ' ');
}

void HepRepXMLWriter::beginLine(bool indented) {
  // In memory the line is built where it belongs: nothing to copy at its end.
  if (line == &scratch) scratch.clear();
  if (indented) indent();
}

bool HepRepXMLWriter::appendText(const char* text) {
  if (text != nullptr) {
    *line += text;
    return true;
  }
  if (line == &scratch) {
    output.write(scratch.data(), static_cast<std::streamsize>(scratch.size()));
    if (flushEachLine) output.flush();
  }
  output.setstate(std::ios::badbit);
  return false;
}

void HepRepXMLWriter::appendDouble(double value) {
  if (!std::isfinite(value)) {
    *line += nonFiniteText(value);
    return;
  }
  char digits[32];  // "%g" of a double needs at most 13
  line->append(digits, FormatGeneral6(value, digits));
}

double HepRepXMLWriter::ColourLevel(double component) {
  // Adding 0.0 turns a truncated -0 into 0, as the integer conversion would.
  return std::trunc(component * 255.0) + 0.0;
}

void HepRepXMLWriter::appendColourComponent(double component) {
  const double scaled = ColourLevel(component);
  if (!std::isfinite(scaled)) {
    *line += nonFiniteText(scaled);
    return;
  }
  char digits[400];  // the integer digits of the largest double
  if (std::fabs(scaled) < 9.0e18) {
    line->append(digits, std::to_chars(digits, digits + sizeof digits, static_cast<long long>(scaled)).ptr);
  } else {
    line->append(digits, std::to_chars(digits, digits + sizeof digits, scaled, std::chars_format::fixed, 0).ptr);
  }
}

void HepRepXMLWriter::endLine() {
  *line += '\n';
  if (line != &scratch) return;
  output.write(scratch.data(), static_cast<std::streamsize>(scratch.size()));
  if (flushEachLine) output.flush();
}

bool HepRepXMLWriter::beginAttValue(const char* name) {
  beginLine(true);
  *line += "  <heprep:attvalue showLabel=\"NONE\" name=\"";
  if (!appendText(name)) return false;
  *line += '"';
  endLine();
  beginLine(true);
  *line += "    value=\"";
  return true;
}

void HepRepXMLWriter::endAttValue() {
  *line += "\"/>";
  endLine();
}

std::streamsize HepRepXMLWriter::TextBuffer::xsputn(const char* data, std::streamsize size) {
  if (text == nullptr) return 0;
  text->append(data, static_cast<size_t>(size));
  return size;
}

HepRepXMLWriter::TextBuffer::int_type HepRepXMLWriter::TextBuffer::overflow(int_type c) {
  if (text == nullptr) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) text->push_back(traits_type::to_char_type(c));
  return traits_type::not_eof(c);
}
