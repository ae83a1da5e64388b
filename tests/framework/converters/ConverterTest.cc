// The concrete converters and the factory: null inputs, refused records, and
// the text and record conversions that need no interpreter.

#include "DataStructure/Data.hh"
#include "Utils/Exception.hh"
#include "converters/ConverterBase.hh"
#include "converters/ConverterFactory.hh"
#include "converters/DataDataConverter.hh"
#include "converters/DisallowedConverter.hh"
#include "converters/PyDictDataConverter.hh"
#include "converters/PyDictStringConverter.hh"
#include "converters/StringDataConverter.hh"
#include "converters/StringJsonConverter.hh"
#include "errors/NullInputException.hh"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using VANT::Data;
using VANT::Exceptions::Exception;

// Runs the converters directly and through ConverterFactory, and checks the records they produce
// as well as the text or location of what they throw. Where several inputs share one rule, a table
// of named lambdas runs them in a single loop, and SCOPED_TRACE names the case that failed. A
// conversion returns a heap object that the caller owns, so tests that expect a result hold it in
// a unique_ptr. The run and spill numbers in kSpill, 512 and 40, come back in the expectations of
// the test that parses it.
const char* const kSpill =
    R"({"daq_event_type": "physics_event", "run_number": 512, "spill_number": 40, "recon_events": []})";

// The what() text of the exception the call throws; "" when it returns.
template <typename EXCEPTION>
std::string ThrownText(const std::function<void()>& call) {
  // Catches EXCEPTION and types derived from it; any other exception passes on to the test
  // framework, which reports the test as failed.
  try {
    call();
  } catch (const EXCEPTION& error) {
    return error.what();
  }
  // The empty string can't equal anything NullText builds, so a call that returns without throwing
  // fails the comparison in the loop.
  return "";
}

std::string NullText(const std::string& name) { return "The input to '" + name + "' was a null pointer"; }

// The expected name is the converter that first receives the null. For std::string through the
// factory that is StringDataConverter, not StringJsonConverter, although both take text. The
// record types that are refused anyway must still report the null input, not the disallowed
// conversion.
TEST(ConverterTest, NullInputNamesTheConverterThroughEveryEntry) {
  const VANT::ConverterFactory factory;
  struct Case {
    const char* name;
    std::string converter;  // named by the NullInputException
    std::function<void()> call;
  } const cases[] = {
      {"PyDictString.convert", "PyDictStringConverter", [] { VANT::PyDictStringConverter().convert(nullptr); }},
      {"PyDictString()", "PyDictStringConverter", [] { VANT::PyDictStringConverter()(nullptr); }},
      {"StringJson.convert", "StringJsonConverter", [] { VANT::StringJsonConverter().convert(nullptr); }},
      {"StringJson()", "StringJsonConverter", [] { VANT::StringJsonConverter()(nullptr); }},
      {"StringData.convert", "StringDataConverter", [] { VANT::StringDataConverter().convert(nullptr); }},
      {"PyDictData()", "PyDictDataConverter", [] { VANT::PyDictDataConverter()(nullptr); }},
      {"DataData.convert", "DataDataConverter", [] { VANT::DataDataConverter().convert(nullptr); }},
      {"Disallowed()", "DisallowedConverter", [] { VANT::DisallowedConverter<VANT::RunFooterData, Data>()(nullptr); }},
      {"factory PyObject", "PyDictDataConverter", [&] { factory.convert<PyObject, Data>(nullptr); }},
      {"factory string", "StringDataConverter", [&] { factory.convert<std::string, Data>(nullptr); }},
      {"factory Json::Value", "JsonCppConverter", [&] { factory.convert<Json::Value, Data>(nullptr); }},
      {"factory Data", "DataDataConverter", [&] { factory.convert<Data, Data>(nullptr); }},
      {"factory JobHeaderData", "DisallowedConverter", [&] { factory.convert<VANT::JobHeaderData, Data>(nullptr); }},
      {"factory JobFooterData", "DisallowedConverter", [&] { factory.convert<VANT::JobFooterData, Data>(nullptr); }},
      {"factory RunHeaderData", "DisallowedConverter", [&] { factory.convert<VANT::RunHeaderData, Data>(nullptr); }},
      {"factory RunFooterData", "DisallowedConverter", [&] { factory.convert<VANT::RunFooterData, Data>(nullptr); }},
      {"factory ImageData", "DisallowedConverter", [&] { factory.convert<VANT::ImageData, Data>(nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ThrownText<VANT::NullInputException>(c.call), NullText(c.converter));
  }
}

// A converter that overrides convert; what it returns names the operation that ran.
class OverridingConverter : public VANT::ConverterBase<std::string, std::string> {
 public:
  OverridingConverter() : ConverterBase("OverridingConverter") {}
  // Accepts null and writes "null" in its place, so a null input gives "convert(null)" instead of
  // an exception.
  std::string* convert(const std::string* input) const override {
    return new std::string("convert(" + (input ? *input : std::string("null")) + ")");
  }

 protected:
  // Gives a different prefix, so a call operator that went straight here would return
  // "_convert(text)" and fail the comparison. It dereferences input unchecked, so null must not
  // reach it.
  std::string* _convert(const std::string* input) const override { return new std::string("_convert(" + *input + ")"); }
};

// The call operator has to go through the virtual convert, both on the concrete type and through
// the interface reference. The null case also shows that it puts no null check of its own in front
// of the override.
TEST(ConverterTest, CallOperatorObeysAnOverriddenConvert) {
  const OverridingConverter converter;
  const VANT::IConverter<std::string, std::string>& interface = converter;
  const std::string text = "text";
  struct Case {
    const char* name;
    std::function<std::string*()> call;
    const char* result;
  } const cases[] = {
      {"operator()", [&] { return converter(&text); }, "convert(text)"},
      {"operator() of a null input", [&] { return converter(nullptr); }, "convert(null)"},
      {"operator() through the interface", [&] { return interface(&text); }, "convert(text)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string outcome;
    try {
      const std::unique_ptr<std::string> result(c.call());
      outcome = result ? *result : "no result";
    } catch (const std::exception& error) {
      // Turning the exception into text makes the mismatch show what was thrown, and lets the
      // remaining cases run.
      outcome = std::string("threw: ") + error.what();
    }
    EXPECT_EQ(outcome, c.result);
  }
}

TEST(ConverterTest, FactoryRefusesHeaderFooterAndImageRecords) {
  const VANT::ConverterFactory factory;
  // Real objects, not null pointers, so the refusal checked below comes from the record's type and
  // not from the null check tested above.
  VANT::JobHeaderData job_header;
  VANT::JobFooterData job_footer;
  VANT::RunHeaderData run_header;
  VANT::RunFooterData run_footer;
  VANT::ImageData image_data;
  struct Case {
    const char* name;
    std::function<Data*()> call;
  } const cases[] = {
      {"JobHeaderData", [&] { return factory.convert<VANT::JobHeaderData, Data>(&job_header); }},
      {"JobFooterData", [&] { return factory.convert<VANT::JobFooterData, Data>(&job_footer); }},
      {"RunHeaderData", [&] { return factory.convert<VANT::RunHeaderData, Data>(&run_header); }},
      {"RunFooterData", [&] { return factory.convert<VANT::RunFooterData, Data>(&run_footer); }},
      {"ImageData", [&] { return factory.convert<VANT::ImageData, Data>(&image_data); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      // Owns the record should the conversion return after all, so that the failing path frees it
      // too.
      std::unique_ptr<Data> converted(c.call());
      ADD_FAILURE() << "the conversion returned";
    } catch (const Exception& error) {
      EXPECT_EQ(error.GetMessage(), "Attempt to make disallowed conversion between types");
      EXPECT_EQ(error.GetLocation(), "DisallowedConverter::convert");
      EXPECT_EQ(error.GetErrorLevel(), VANT::Exceptions::recoverable);
    }
  }
}

TEST(ConverterTest, DataIsCopiedIntoADistinctRecordEachTime) {
  Data original;
  // The raw pointer is kept so that the end of the test can check that original still holds this
  // very spill.
  auto* spill = new VANT::Spill();
  spill->SetSpillNumber(40);
  original.SetSpill(spill);

  const VANT::DataDataConverter converter;
  std::unique_ptr<Data> first(converter.convert(&original));
  std::unique_ptr<Data> second(VANT::ConverterFactory().convert<Data, Data>(&original));
  // Both routes, the converter itself and the factory, must pass the same checks.
  for (const Data* copy : {first.get(), second.get()}) {
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &original);
    ASSERT_NE(copy->GetSpill(), nullptr);
    EXPECT_NE(copy->GetSpill(), original.GetSpill()) << "the copy must not share the spill";
    EXPECT_EQ(copy->GetSpill()->GetSpillNumber(), 40);
  }
  EXPECT_NE(first.get(), second.get());
  // Destroying one copy and changing the other must leave the original as it was. With a shared
  // spill, the number read at the end would be 7 or come from freed memory, instead of 40.
  first.reset();
  second->GetSpill()->SetSpillNumber(7);
  // Stops the test if original no longer holds this spill, before the next line dereferences the
  // pointer.
  ASSERT_EQ(original.GetSpill(), spill);
  EXPECT_EQ(spill->GetSpillNumber(), 40);
}

TEST(ConverterTest, TextBecomesAJsonValueAndASpillRecord) {
  const std::string text = kSpill;
  std::unique_ptr<Json::Value> value(VANT::StringJsonConverter().convert(&text));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ((*value)["run_number"].asInt(), 512);

  // Uses the call operator where the JSON step above used convert, so both entries are tried with
  // valid text.
  std::unique_ptr<Data> data(VANT::StringDataConverter()(&text));
  ASSERT_NE(data, nullptr);
  ASSERT_NE(data->GetSpill(), nullptr);
  EXPECT_EQ(data->GetSpill()->GetRunNumber(), 512);
  EXPECT_EQ(data->GetSpill()->GetSpillNumber(), 40);
  EXPECT_EQ(data->GetSpill()->GetDaqEventType(), "physics_event");
  // The empty list in the text must become a container that exists and has no elements, not a null
  // pointer.
  ASSERT_NE(data->GetSpill()->GetReconEvents(), nullptr);
  EXPECT_TRUE(data->GetSpill()->GetReconEvents()->empty());
}

// The location tells which stage refused the text. "{} {}" starts with a complete object but has
// content left over, so it fails in parsing. "[1, 2]" is valid JSON, so it gets past parsing and
// is refused when the spill is built.
TEST(ConverterTest, TextFaultsPassThroughUnchanged) {
  struct Case {
    const char* name;
    std::string text;
    std::string location;  // of the framework exception that arrives
  } const cases[] = {
      {"not JSON", "{\"run_number\": ", "JsonWrapper::StringToJson"},
      {"trailing content", "{} {}", "JsonWrapper::StringToJson"},
      {"not a spill object", "[1, 2]", "JsonCppSpillConverter::_convert"},
      {"leaf of the wrong type", R"({"run_number": "one"})", "JsonCppSpillConverter::_convert"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      std::unique_ptr<Data> data(
          VANT::ConverterFactory().convert<std::string, Data>(const_cast<std::string*>(&c.text)));
      ADD_FAILURE() << "the conversion returned";
    } catch (const Exception& error) {
      // Only the framework's Exception is caught, so an error of another type, such as one from a
      // library, would escape and fail the test.
      EXPECT_EQ(error.GetLocation(), c.location);
    }
  }
}

}  // namespace
