// Any bytes as a frame between the command and a worker, read as each message
// the two ends read: refused with a reason, or read, and then written again to
// the very same bytes (the wire has one way to write each message), or the
// target stops.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>

#include "ev-export/exporting/WorkerMessages.hh"

namespace {

template <typename Message>
void Append(std::string& frames, const Message& message) {
  EvExport::AppendMessage(frames, message);
}

void Append(std::string& frames, const EvExport::WorkerReport& report) {
  std::visit([&frames](const auto& message) { EvExport::AppendMessage(frames, message); }, report);
}

template <typename Message>
void ExpectWrittenAsRead(const std::string& frame) {
  Message message;
  if (!EvExport::ReadMessage(frame, message).empty()) return;
  std::string written;
  Append(written, message);
  // Past the length the frame starts with.
  if (written.compare(sizeof(std::int64_t), std::string::npos, frame) != 0) {
    std::fprintf(stderr, "a frame of %zu bytes, read, is written as %zu others\n", frame.size(),
                 written.size() - sizeof(std::int64_t));
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string frame(reinterpret_cast<const char*>(data), size);
  ExpectWrittenAsRead<EvExport::WorkerSetup>(frame);
  ExpectWrittenAsRead<EvExport::SpillTask>(frame);
  ExpectWrittenAsRead<EvExport::WorkerReport>(frame);
  return 0;
}
