/*
 * Checks that the detector geometry file can serve as the base of the event files, and throws at
 * the first condition that fails. libxml2 tests the syntax and the root element; a second pass
 * reads the file as plain lines, because the parsed tree does not show how the text is laid out.
 * The file itself is not changed.
 */
#include "ev-export/command/GeometryCheck.hh"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "ev-export/command/ReadableFile.hh"

namespace EvExport {
namespace {

const char kNamespace[] = "http://www.freehep.org/HepRep";
const char kClosingTag[] = "</heprep:heprep>";
const std::string kExpected =
    "expected a HepRep document (root element heprep:heprep in the namespace http://www.freehep.org/HepRep)";

// These deleters let unique_ptr release the libxml2 objects on every way out, including the
// throws.
struct DocumentFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct ContextFree {
  void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};

// libxml2 ends its messages with a line end, which would split the report in two.
std::string Trimmed(const char* text) {
  std::string s = text ? text : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

void ExpectClosingLine(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    // The tag has to start in the first column: "  </heprep:heprep>" does not count, while text
    // after the tag does no harm. The minus one leaves out the terminating zero.
    if (line.compare(0, sizeof kClosingTag - 1, kClosingTag) == 0) return;
  }
  throw std::runtime_error("the detector geometry file " + path + " has no line that begins with " + kClosingTag +
                           ": the events are put in place of that line, so the root element must end on a "
                           "line of its own");
}

}  // namespace

void CheckHepRepGeometry(const std::string& path) {
  CheckReadable(path, "detector geometry file");

  // The error read below belongs to this context, so the context has to live until the message is
  // built.
  const std::unique_ptr<xmlParserCtxt, ContextFree> context(xmlNewParserCtxt());
  if (!context) throw std::runtime_error("cannot parse the detector geometry file " + path + ": out of memory");
  // No network, no entity substitution, no DTD: the file is only looked at.
  const std::unique_ptr<xmlDoc, DocumentFree> doc(
      xmlCtxtReadFile(context.get(), path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc) {
    const xmlError* error = xmlCtxtGetLastError(context.get());
    const std::string where = error && error->line > 0 ? "line " + std::to_string(error->line) + ": " : "";
    throw std::runtime_error("the detector geometry file " + path + " is not XML (" + where +
                             Trimmed(error ? error->message : "cannot be parsed") + "): " + kExpected);
  }
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  // libxml2 keeps the name without its prefix, so name, namespace and prefix are compared one by
  // one. Whatever is absent becomes an empty string, because strcmp must not be given null.
  const char* name = root ? reinterpret_cast<const char*>(root->name) : "";
  const char* ns = root && root->ns && root->ns->href ? reinterpret_cast<const char*>(root->ns->href) : "";
  const char* prefix = root && root->ns && root->ns->prefix ? reinterpret_cast<const char*>(root->ns->prefix) : "";
  // Tested before the general case, so that a genuine HepRep root with another prefix gets a
  // fitting message: <h:heprep> is told of the prefix h, and a default namespace of no prefix.
  if (std::strcmp(name, "heprep") == 0 && std::strcmp(ns, kNamespace) == 0 && std::strcmp(prefix, "heprep") != 0) {
    const std::string given = *prefix ? std::string("the prefix ") + prefix : std::string("no prefix");
    throw std::runtime_error("the detector geometry file " + path + " gives its HepRep root element " + given +
                             ": the events' elements are written as heprep:..., so " + kExpected);
  }
  if (std::strcmp(name, "heprep") != 0 || std::strcmp(ns, kNamespace) != 0) {
    const std::string shown = *prefix ? std::string(prefix) + ":" + name : std::string(name);
    throw std::runtime_error("the detector geometry file " + path + " is not a HepRep document (its root element is " +
                             shown + (*ns ? std::string(" in the namespace ") + ns : std::string(" in no namespace")) +
                             "): " + kExpected);
  }
  // Comes last because it looks for the literal tag, which can only close the root once the prefix
  // is known to be heprep.
  ExpectClosingLine(path);
}

}  // namespace EvExport
