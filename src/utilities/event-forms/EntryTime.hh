#pragma once

#include <ctime>

namespace EventForms {

// The modification time every archive entry carries, so that the same events
// give the same archive, byte for byte, on any run: SOURCE_DATE_EPOCH (seconds
// since 1970, UTC) when it is set to such a number, else 1980-01-01 00:00:00,
// the first time a zip entry can hold. The entries' date fields are that
// moment's calendar time in UTC (Zip::DosTime), whatever the time zone of the run.
std::time_t ArchiveEntryTime();

}  // namespace EventForms
