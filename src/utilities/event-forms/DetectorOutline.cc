/*
 * Walks the XML tree of a HepRep geometry with libxml2 and flattens its nested types into a list
 * of parts. ReadDetectorOutline starts ReadType on each type directly under the root. ReadType
 * calls itself for the types inside its instances, passing the line colour down and appending to
 * the one shared list. Types without points of their own leave no part.
 */
#include "event-forms/DetectorOutline.hh"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "event-forms/FormError.hh"

namespace EventForms {
namespace {

struct DocumentFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

bool Is(const xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// xmlGetProp gives a copy that the caller must free, hence the text is taken first. A missing
// attribute and an empty one both give an empty string.
std::string Attribute(const xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  std::string text = value ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return text;
}

// Takes the leading number, so 12.5mm gives 12.5; text without one gives 0.
double Number(const xmlNode* point, const char* name) {
  const std::string text = Attribute(point, name);
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  return end != text.c_str() ? value : 0.0;
}

// The colour of an instance's LineColor attvalue ("R,G,B"), when it has one.
void ReadColour(const xmlNode* instance, DetectorPart& colour) {
  for (const xmlNode* child = instance->children; child; child = child->next) {
    if (!Is(child, "attvalue") || Attribute(child, "name") != "LineColor") continue;
    int red = 0, green = 0, blue = 0;
    // All three numbers are needed: 10,20 leaves the inherited colour, while 300,-5,20 becomes
    // 255,0,20.
    if (std::sscanf(Attribute(child, "value").c_str(), "%d,%d,%d", &red, &green, &blue) == 3) {
      const auto clamp = [](int c) { return c < 0 ? 0 : c > 255 ? 255 : c; };
      colour.red = clamp(red);
      colour.green = clamp(green);
      colour.blue = clamp(blue);
    }
  }
}

// A type: its instances' primitives make one part; the types it holds are
// parts of their own, drawn in the colour the enclosing instances give.
void ReadType(const xmlNode* type, const DetectorPart& colour, std::vector<DetectorPart>& parts) {
  // The type's place comes before those of the types it holds.
  const std::size_t index = parts.size();
  parts.push_back(colour);
  parts[index].name = Attribute(type, "name");
  for (const xmlNode* instance = type->children; instance; instance = instance->next) {
    if (!Is(instance, "instance")) continue;
    // Starts again from the type's colour, so one instance's colour does not pass to the next; the
    // part itself ends with the last instance's.
    DetectorPart instanceColour = colour;
    ReadColour(instance, instanceColour);
    parts[index].red = instanceColour.red;
    parts[index].green = instanceColour.green;
    parts[index].blue = instanceColour.blue;
    for (const xmlNode* child = instance->children; child; child = child->next) {
      if (Is(child, "type")) ReadType(child, instanceColour, parts);
      if (!Is(child, "primitive")) continue;
      for (const xmlNode* point = child->children; point; point = point->next) {
        if (Is(point, "point")) {
          parts[index].points.push_back({Number(point, "x"), Number(point, "y"), Number(point, "z")});
        }
      }
    }
  }
  // Decided only now, as any instance may add points. Parts of nested types move down one: with
  // this type at 2, those at 3 and 4 become 2 and 3. The enclosing types' indexes are lower and
  // stay valid.
  if (parts[index].points.empty()) parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(index));
}

}  // namespace

std::vector<DetectorPart> ReadDetectorOutline(const std::string& path) {
  const std::unique_ptr<xmlDoc, DocumentFree> doc(
      xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc) throw FormError("cannot read the detector geometry " + path + " as XML");
  std::vector<DetectorPart> parts;
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  for (const xmlNode* child = root ? root->children : nullptr; child; child = child->next) {
    if (Is(child, "type")) ReadType(child, DetectorPart{}, parts);
  }
  return parts;
}

}  // namespace EventForms
