"""A host process of _ReduceCppEVExport for the shared-working-folder tests.

    shared_folder_host.py export SPILLS...      one thread and one reducer per file, all at once
    shared_folder_host.py export-shared SPILLS... one thread per file, all driving one reducer
    shared_folder_host.py wait-for-lock SPILLS  exports the file in a thread while this process
                                                holds the working folder's lock, then lets it go

Spill files are JSON Lines; the exporter's settings come from the environment.
The last line of standard output is the outcome, a JSON object.
"""

import fcntl
import json
import os
import sys
import threading
import time

from _ReduceCppEVExport import ReduceCppEVExport


def new_reducer():
    reducer = ReduceCppEVExport()
    reducer.birth(json.dumps({"EVOnlineSpillStep": 1}))
    return reducer


def export(path, errors, reducer=None):
    try:
        reducer = reducer or new_reducer()
        with open(path) as spills:
            for line in spills:
                reducer.process(line)
        reducer.death()
    except Exception as error:  # reported by the main thread
        errors.append("%s: %s" % (path, error))


def export_all(paths, reducer=None):
    errors = []
    threads = [threading.Thread(target=export, args=(path, errors, reducer)) for path in paths]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return {"errors": errors}


def wait_for_lock(path):
    folder = os.open(".", os.O_RDONLY)
    fcntl.flock(folder, fcntl.LOCK_EX)
    errors = []
    thread = threading.Thread(target=export, args=(path, errors))
    thread.start()
    # This thread needs the interpreter lock to wake up: an export that held it
    # while waiting for the folder would hang the process here.
    time.sleep(0.5)
    waited = thread.is_alive() and not os.listdir(os.environ["EV_DEST_DIR"])
    fcntl.flock(folder, fcntl.LOCK_UN)
    thread.join()
    return {"errors": errors, "waited": waited}


if __name__ == "__main__":
    command, paths = sys.argv[1], sys.argv[2:]
    if command == "export":
        outcome = export_all(paths)
    elif command == "export-shared":
        outcome = export_all(paths, new_reducer())
    else:
        outcome = wait_for_lock(paths[0])
    print(json.dumps(outcome))
