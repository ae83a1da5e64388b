"""Every form of host object that process is handed, and what comes back."""

import unittest

import ROOT

from binding_fixtures import INPUT_FORMS, new_reducer, spill


class InputFormTest(unittest.TestCase):
    def test_each_form_gives_its_record_or_its_message(self):
        reducer = new_reducer()
        for name, make_input, error in INPUT_FORMS:
            with self.subTest(name):
                data = make_input()
                if error is None:
                    result = reducer.process(data)
                    self.assertEqual(result.Class_Name(), "VANT::ImageData")
                    self.assertTrue(result.HasImage())
                else:
                    with self.assertRaises(RuntimeError) as raised:
                        reducer.process(data)
                    self.assertEqual(str(raised.exception), error)

    def test_spill_faults_of_the_reducer(self):
        reducer = new_reducer()
        no_events = spill()
        del no_events["recon_events"]
        cases = [
            ("physics spill without events", no_events, r"^ReconEvents were NULL at ReduceCppEVExport::_process$"),
            ("spill number of the wrong type", dict(spill(), spill_number="3"), r" at JsonCppSpillConverter::_convert$"),
            ("text that is not JSON", '{"spill_number": ', r" at JsonWrapper::StringToJson$"),
        ]
        for name, data, pattern in cases:
            with self.subTest(name):
                with self.assertRaises(RuntimeError) as raised:
                    reducer.process(data)
                self.assertRegex(str(raised.exception), pattern)

    def test_other_event_types_pass_without_events(self):
        reducer = new_reducer()
        for daq_event_type in ["start_of_run", "", "Physics_Event"]:
            with self.subTest(daq_event_type):
                data = spill(10, daq_event_type)
                del data["recon_events"]
                self.assertTrue(reducer.process(data).HasImage())

    def test_two_results_are_independent_copies(self):
        reducer = new_reducer()
        first = reducer.process(spill())
        second = reducer.process(spill())
        self.assertIsNot(first, second)
        self.assertNotEqual(ROOT.AddressOf(first), ROOT.AddressOf(second))
        del first
        self.assertTrue(second.HasImage())
        self.assertTrue(reducer.process(spill()).HasImage(), "the reducer's own record is untouched")

    def test_before_birth_the_record_holds_no_image(self):
        from _ReduceCppEVExport import ReduceCppEVExport

        self.assertFalse(ReduceCppEVExport().process(spill(10)).HasImage())


if __name__ == "__main__":
    unittest.main()
