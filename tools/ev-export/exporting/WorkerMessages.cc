/*
 * Turns the messages between the command and a worker into frames and back. Writing puts the kind
 * number first and then lets Wire::Put walk the message's table; reading checks the kind, walks
 * the same table and demands that the frame ends there. The order of the rows is thus the format
 * itself, and both directions follow it. Reading reports faults as text, and an empty text means
 * success.
 */
#include "ev-export/exporting/WorkerMessages.hh"

#include <cstdint>

#include "ev-export/exporting/WireFields.hh"

namespace EvExport {

// The tables: one row a field, in the order the fields go on the wire.

template <>
const std::vector<WireField<ErrorText>>& WireFieldsOf<ErrorText>() {
  // Built at the first call and kept for the rest of the run, so the reference stays valid. The
  // names show up only in errors, nested as the parts are: "outcome: error: line: " and then the
  // reason.
  static const std::vector<WireField<ErrorText>> fields = {
      Field<&ErrorText::message>("message"),
      Field<&ErrorText::line>("line"),
      Field<&ErrorText::column>("column"),
      Field<&ErrorText::systemError>("system error"),
  };
  return fields;
}

template <>
const std::vector<WireField<OutputChunk>>& WireFieldsOf<OutputChunk>() {
  static const std::vector<WireField<OutputChunk>> fields = {
      Field<&OutputChunk::stream>("stream"),
      Field<&OutputChunk::text>("text"),
  };
  return fields;
}

template <>
const std::vector<WireField<FormText>>& WireFieldsOf<FormText>() {
  static const std::vector<WireField<FormText>> fields = {
      Field<&FormText::form>("form"),
      Field<&FormText::event>("event"),
      Field<&FormText::key>("key"),
      Field<&FormText::text>("text"),
  };
  return fields;
}

// A member without a row here is not sent, and no error tells of it: the reader finds it at its
// default, because ReadFields starts from a fresh message.
template <>
const std::vector<WireField<SpillOutcome>>& WireFieldsOf<SpillOutcome>() {
  static const std::vector<WireField<SpillOutcome>> fields = {
      Field<&SpillOutcome::sequence>("sequence"),
      Field<&SpillOutcome::spillNumber>("spill number"),
      Field<&SpillOutcome::attempted>("attempted"),
      Field<&SpillOutcome::announced>("announced"),
      Field<&SpillOutcome::failed>("failed"),
      Field<&SpillOutcome::filesKept>("files kept"),
      Field<&SpillOutcome::error>("error"),
      Field<&SpillOutcome::output>("output"),
      Field<&SpillOutcome::eventFiles>("event files"),
      Field<&SpillOutcome::formFailures>("form failures"),
      Field<&SpillOutcome::formTexts>("form texts"),
  };
  return fields;
}

// Stands before the table of WorkerSetup, which has these settings as a field: a specialization
// must be declared before the first use that would instantiate it.
template <>
const std::vector<WireField<EventViewer::EVExportSettings>>& WireFieldsOf<EventViewer::EVExportSettings>() {
  using Settings = EventViewer::EVExportSettings;
  static const std::vector<WireField<Settings>> fields = {
      Field<&Settings::destination>("destination"),      Field<&Settings::geometryFile>("geometry file"),
      Field<&Settings::moduleTree>("module tree"),       Field<&Settings::fallbackModuleTree>("fallback module tree"),
      Field<&Settings::javaHome>("java home"),           Field<&Settings::heprappFolder>("heprapp folder"),
      Field<&Settings::progressLines>("progress lines"),
  };
  return fields;
}

template <>
const std::vector<WireField<WorkerSetup>>& WireFieldsOf<WorkerSetup>() {
  // The exporter is an int sent as eight bytes, so 2147483648 is refused on reading where int has
  // 32 bits; interrupted passes only as 0 or 1.
  static const std::vector<WireField<WorkerSetup>> fields = {
      Field<&WorkerSetup::commandLine>("command line"), Field<&WorkerSetup::datacards>("datacards"),
      Field<&WorkerSetup::settings>("settings"),        Field<&WorkerSetup::runFolder>("run folder"),
      Field<&WorkerSetup::exporter>("exporter"),        Field<&WorkerSetup::interrupted>("interrupted"),
  };
  return fields;
}

template <>
const std::vector<WireField<SpillTask>>& WireFieldsOf<SpillTask>() {
  // The text goes with its length, so line breaks and NUL bytes in it arrive unchanged.
  static const std::vector<WireField<SpillTask>> fields = {
      Field<&SpillTask::sequence>("sequence"),
      Field<&SpillTask::text>("text"),
  };
  return fields;
}

template <>
const std::vector<WireField<SpillStarted>>& WireFieldsOf<SpillStarted>() {
  static const std::vector<WireField<SpillStarted>> fields = {
      Field<&SpillStarted::sequence>("sequence"),
  };
  return fields;
}

namespace {

// The kind of each message, its frame's first number, and its name in errors.
template <typename Message>
struct Kind;
// Kind has no general definition, so sending a type without a number does not compile. The numbers
// must differ: ReadMessage for a WorkerReport picks the type by them alone.
template <>
struct Kind<SpillStarted> {
  static constexpr std::int64_t number = 0;
  static constexpr const char* name = "started";
};
template <>
struct Kind<SpillOutcome> {
  static constexpr std::int64_t number = 1;
  static constexpr const char* name = "outcome";
};
template <>
struct Kind<WorkerSetup> {
  static constexpr std::int64_t number = 2;
  static constexpr const char* name = "setup";
};
template <>
struct Kind<SpillTask> {
  static constexpr std::int64_t number = 3;
  static constexpr const char* name = "task";
};

template <typename Message>
void Append(std::string& frames, const Message& message) {
  // AppendFrame runs this twice, first to count and then to write, so both runs must put the same
  // bytes. For a SpillTask with the text "abc" it counts 27: kind, sequence and text length at
  // eight each, and three for the text.
  AppendFrame(frames, [&message](WireWriter& out) {
    out.Int(Kind<Message>::number);
    Wire::Put(out, message);
  });
}

// The fields of the message, after its kind; what is wrong, or empty.
template <typename Message>
std::string ReadFields(WireReader& in, Message& message) {
  message = Message();
  // End is asked only once the fields were read, or its own complaint would replace the reason
  // they failed. After a failure the message may be partly filled, so it must not be used.
  if (Wire::Get(in, message) && in.End()) return std::string();
  in.Within(Kind<Message>::name);
  return in.error();
}

// The frame's kind, or what is wrong.
bool ReadKind(WireReader& in, std::int64_t& kind, std::string& error) {
  // Only a frame shorter than eight bytes fails here; whether the number is a known kind is for
  // the caller to judge.
  if (in.Int(kind)) return true;
  in.Within("kind");
  error = in.error();
  return false;
}

template <typename Message>
std::string KindShown() {
  return std::to_string(Kind<Message>::number) + " (" + Kind<Message>::name + ")";
}

std::string Unexpected(std::int64_t kind, const std::string& expected) {
  return "a message of kind " + std::to_string(kind) + " where one of kind " + expected + " was expected";
}

template <typename Message>
std::string Read(const std::string& frame, Message& message) {
  WireReader in(frame);
  std::int64_t kind = 0;
  std::string error;
  if (!ReadKind(in, kind, error)) return error;
  // Returns before the message is touched, so it keeps its old content when the kind is wrong. An
  // outcome read as a task gives "a message of kind 1 where one of kind 3 (task) was expected".
  if (kind != Kind<Message>::number) return Unexpected(kind, KindShown<Message>());
  return ReadFields(in, message);
}

}  // namespace

void AppendMessage(std::string& frames, const WorkerSetup& setup) { Append(frames, setup); }

void AppendMessage(std::string& frames, const SpillTask& task) { Append(frames, task); }

void AppendMessage(std::string& frames, const SpillStarted& started) { Append(frames, started); }

void AppendMessage(std::string& frames, const SpillOutcome& outcome) { Append(frames, outcome); }

std::string ReadMessage(const std::string& frame, WorkerSetup& setup) { return Read(frame, setup); }

std::string ReadMessage(const std::string& frame, SpillTask& task) { return Read(frame, task); }

std::string ReadMessage(const std::string& frame, WorkerReport& report) {
  WireReader in(frame);
  std::int64_t kind = 0;
  std::string error;
  if (!ReadKind(in, kind, error)) return error;
  // The emplace makes the report hold this type and gives a reference into it, so the fields are
  // read in place. Even when they then fail, what the report held before is gone; an unknown kind
  // leaves it as it was.
  if (kind == Kind<SpillStarted>::number) return ReadFields(in, report.emplace<SpillStarted>());
  if (kind == Kind<SpillOutcome>::number) return ReadFields(in, report.emplace<SpillOutcome>());
  return Unexpected(kind, KindShown<SpillStarted>() + " or " + KindShown<SpillOutcome>());
}

}  // namespace EvExport
