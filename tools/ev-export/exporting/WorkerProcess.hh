#pragma once

namespace EvExport {

// A worker of WorkerPool, in a process of its own that the command started
// from its own executable (WorkerSpawn.hh): it takes its setup from the
// command, then exports each spill it is given with a SpillExporter of its own
// (a reducer and a working folder of its own), says when it starts one and
// answers with its outcome, what the export wrote held back in it. With other
// forms than the plain files, it makes them on a second thread (FormStage)
// while it exports the next spill. It ends when the command closes its socket.

// Whether the command line is a worker's.
bool IsWorkerCommandLine(int argc, char** argv);

// Runs the worker and returns its exit status. Refuses to, saying so, when
// its socket is not one its parent process made: only the command starts it.
int RunWorkerProcess();

}  // namespace EvExport
