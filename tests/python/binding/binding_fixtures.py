"""Spills, input forms and helpers shared by the tests of _ReduceCppEVExport."""

import json

import ROOT
import vant_framework
from _ReduceCppEVExport import ReduceCppEVExport

STEP = 5  # the export step every reducer here is born with

PARSE_ERROR = "Could not parse PyObject as a valid data type at PyObjectWrapper::lazy_unwrap"
DISALLOWED = "Attempt to make disallowed conversion between types at DisallowedConverter::convert"
NO_LAZY_CONVERSION = "Failed to do the lazy conversion at PyObjectWrapper::unwrap_pyobject"
SPILL_NULL = "Spill was NULL at ReduceCppEVExport::_process"


class DictSubclass(dict):
    """A dict subclass, which the module takes like a dict."""


def datacards(step=STEP):
    return json.dumps({"EVOnlineSpillStep": step})


def spill(number=3, daq_event_type="physics_event", recon_events=()):
    """A spill document; with the default number it is not exported."""
    return {
        "daq_event_type": daq_event_type,
        "run_number": 512,
        "spill_number": number,
        "recon_events": list(recon_events),
    }


def new_reducer(step=STEP):
    reducer = ReduceCppEVExport()
    reducer.birth(datacards(step))
    return reducer


def spill_text(number=3):
    return json.dumps(spill(number))


# Every form the module is handed: (name, a function making the input, the
# RuntimeError text it gives or None when it gives an image record).
INPUT_FORMS = [
    ("dict", lambda: spill(), None),
    ("dict subclass", lambda: DictSubclass(spill()), None),
    ("str", spill_text, None),
    ("str with a NUL inside", lambda: spill_text() + "\0 not JSON", None),
    ("bytes", lambda: spill_text().encode(), None),
    ("bytes with a NUL inside", lambda: spill_text().encode() + b"\0 not JSON", None),
    ("JsonCpp capsule", lambda: vant_framework.json_capsule(spill_text()), None),
    ("capsule of another name", lambda: vant_framework.json_capsule(spill_text(), "Other"), PARSE_ERROR),
    ("VANT::Data proxy", lambda: ROOT.VANT.Data(spill_text()), None),
    ("VANT::JobHeaderData proxy", ROOT.VANT.JobHeaderData, DISALLOWED),
    ("VANT::JobFooterData proxy", ROOT.VANT.JobFooterData, DISALLOWED),
    ("VANT::RunHeaderData proxy", ROOT.VANT.RunHeaderData, DISALLOWED),
    ("VANT::RunFooterData proxy", ROOT.VANT.RunFooterData, DISALLOWED),
    ("VANT::ImageData proxy", ROOT.VANT.ImageData, DISALLOWED),
    ("TVector3 proxy", lambda: ROOT.TVector3(1.0, 2.0, 3.0), NO_LAZY_CONVERSION),
    ("null VANT::Data proxy", lambda: ROOT.NullProxy("VANT::Data"), NO_LAZY_CONVERSION),
    ("VANT::Data proxy without a spill", ROOT.VANT.Data, SPILL_NULL),
    ("dict without a spill", dict, SPILL_NULL),
    ("int", lambda: 7, PARSE_ERROR),
    ("list", lambda: [spill()], PARSE_ERROR),
    ("None", lambda: None, PARSE_ERROR),
]
