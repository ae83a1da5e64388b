#pragma once

#include <string>

#include "converters/IConverter.hh"
#include "errors/NullInputException.hh"

namespace VANT {

// Refuses a null input, naming the converter, and leaves the conversion proper to _convert.
template <typename INPUT, typename OUTPUT>
class ConverterBase : public IConverter<INPUT, OUTPUT> {
 public:
  explicit ConverterBase(const std::string& name) : _classname(name) {}
  ~ConverterBase() override = default;

  OUTPUT* operator()(const INPUT* input) const override { return this->convert(input); }

  OUTPUT* convert(const INPUT* input) const override {
    if (input == nullptr) throw NullInputException(_classname);
    return _convert(input);
  }

 protected:
  virtual OUTPUT* _convert(const INPUT* input) const = 0;

 private:
  const std::string _classname;
};

}  // namespace VANT
