// A random sequence of writer calls: every byte picks the next operation.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "event-viewer/HepRepXMLWriter.hh"
#include "fuzz/FuzzSupport.hh"

namespace {

std::string g_file;

// Reads the input a piece at a time; past the end every read gives zero.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : _data(data), _size(size) {}
  bool empty() const { return _pos >= _size; }
  uint8_t byte() { return _pos < _size ? _data[_pos++] : 0; }
  // Copies up to eight raw bytes over a zero, so NaN and infinities can come out too. With three
  // bytes left, those three replace the first bytes in memory and the other five stay zero.
  double number() {
    double value = 0.0;
    const size_t n = std::min(sizeof value, _size - std::min(_pos, _size));
    std::memcpy(&value, _data + _pos, n);
    _pos += n;
    return value;
  }
  // The first byte modulo 16 is the length, so 35 asks for 3 characters and no text is longer than
  // 15. A zero byte may sit inside; the calls below pass c_str(), so the writer's view ends there.
  std::string text() {
    const size_t n = std::min<size_t>(byte() % 16, _size - std::min(_pos, _size));
    std::string s(reinterpret_cast<const char*>(_data + _pos), n);
    _pos += n;
    return s;
  }

 private:
  const uint8_t* _data;
  size_t _size;
  size_t _pos = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_file = fuzz::EnterScratchFolder() + "/fuzz.heprep";
  fuzz::SilenceStandardStreams();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  HepRepXMLWriter writer;
  while (!in.empty()) {
    // The remainder runs from 0 to 15, one case each, so every byte does something: 19 picks
    // endType. Nothing enforces an order, so ends without a beginning and calls before any open
    // are reached too.
    switch (in.byte() % 16) {
      case 0:
        writer.open(g_file.c_str());
        break;
      case 1:
        writer.close();
        break;
      case 2:
        // The cast turns 200 into -56, so negative values are tried as well.
        writer.addType(in.text().c_str(), static_cast<int8_t>(in.byte()));
        break;
      case 3:
        writer.endType();
        break;
      case 4:
        writer.endTypes();
        break;
      case 5:
        writer.addInstance();
        break;
      case 6:
        writer.endInstance();
        break;
      case 7:
        writer.addPrimitive();
        break;
      case 8:
        writer.endPrimitive();
        break;
      case 9:
        writer.addPoint(in.number(), in.number(), in.number());
        break;
      case 10:
        writer.endPoint();
        break;
      case 11:
        writer.addAttDef(in.text().c_str(), in.text().c_str(), in.text().c_str(), in.text().c_str());
        break;
      case 12:
        writer.addAttValue(in.text().c_str(), in.text().c_str());
        break;
      case 13:
        writer.addAttValue(in.text().c_str(), in.number());
        break;
      case 14:
        // Shifts 0 to 255 down to -128 to 127, so both signs occur.
        writer.addAttValue(in.text().c_str(), static_cast<int>(in.byte()) - 128);
        break;
      case 15:
        writer.addAttValue(in.text().c_str(), in.number(), in.number(), in.number());
        break;
    }
  }
  return 0;
}
