#pragma once

#include "Utils/Exception.hh"
#include "converters/ConverterBase.hh"

namespace VANT {

// Refuses every non-null input: records of kind INPUT carry no spill, so they
// never become an OUTPUT.
template <typename INPUT, typename OUTPUT>
class DisallowedConverter : public ConverterBase<INPUT, OUTPUT> {
 public:
  DisallowedConverter() : ConverterBase<INPUT, OUTPUT>("DisallowedConverter") {}
  ~DisallowedConverter() override = default;

 private:
  OUTPUT* _convert(const INPUT* /*input*/) const override {
    throw Exceptions::Exception(Exceptions::recoverable, "Attempt to make disallowed conversion between types",
                                "DisallowedConverter::convert");
  }
};

}  // namespace VANT
