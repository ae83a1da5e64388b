"""The extension type ReduceCppEVExport: construction, arguments, names and docstrings."""

import gc
import unittest
import weakref

import _ReduceCppEVExport
from _ReduceCppEVExport import ReduceCppEVExport

from binding_fixtures import PARSE_ERROR, datacards, new_reducer, spill

NOT_INITIALISED = "self was not initialised properly"


class ObjectWithoutInitTest(unittest.TestCase):
    def setUp(self):
        self.bare = ReduceCppEVExport.__new__(ReduceCppEVExport)

    def test_methods_raise_value_error(self):
        calls = [
            ("birth", lambda: self.bare.birth(datacards())),
            ("birth without its argument", lambda: self.bare.birth()),
            ("process", lambda: self.bare.process(spill())),
            ("death", lambda: self.bare.death()),
        ]
        for name, call in calls:
            with self.subTest(name):
                with self.assertRaises(ValueError) as raised:
                    call()
                self.assertEqual(str(raised.exception), NOT_INITIALISED)

    def test_can_convert_is_missing_and_deleting_is_safe(self):
        with self.assertRaises(AttributeError):
            self.bare.can_convert
        del self.bare

    def test_init_later_makes_it_usable(self):
        self.bare.__init__()
        self.assertIs(self.bare.can_convert, True)
        self.bare.birth(datacards())
        self.assertTrue(self.bare.process(spill()).HasImage())


class CanConvertTest(unittest.TestCase):
    def test_true_then_writable_and_kept_by_a_second_init(self):
        reducer = ReduceCppEVExport()
        self.assertIs(reducer.can_convert, True)
        reducer.can_convert = False
        reducer.__init__()
        self.assertIs(reducer.can_convert, False)

    def test_second_init_keeps_the_reducer(self):
        reducer = new_reducer()
        reducer.__init__()
        # Still born: the image that birth gave is still in the output.
        self.assertTrue(reducer.process(spill()).HasImage())

    def test_a_cycle_through_it_is_collected(self):
        class Holder:
            pass

        for name, make in [("the type", ReduceCppEVExport), ("a class derived from it", derived_class())]:
            with self.subTest(name):
                holder = Holder()
                holder.reducer = make()
                holder.reducer.can_convert = holder
                alive = weakref.ref(holder)
                del holder
                gc.collect()
                self.assertIsNone(alive(), "the cycle through can_convert was never freed")


def derived_class():
    class Derived(ReduceCppEVExport):
        pass
    return Derived


class ArgumentTest(unittest.TestCase):
    def test_birth_by_keyword_and_by_position(self):
        for name, call in [
            ("position", lambda r: r.birth(datacards())),
            ("keyword", lambda r: r.birth(datacards=datacards())),
        ]:
            with self.subTest(name):
                reducer = ReduceCppEVExport()
                self.assertIsNone(call(reducer))
                self.assertTrue(reducer.process(spill()).HasImage())

    def test_birth_type_errors(self):
        reducer = ReduceCppEVExport()
        calls = [
            ("no argument", lambda: reducer.birth()),
            ("int", lambda: reducer.birth(5)),
            ("bytes", lambda: reducer.birth(b"{}")),
            ("two arguments", lambda: reducer.birth("{}", "{}")),
            ("unknown keyword", lambda: reducer.birth(cards="{}")),
        ]
        for name, call in calls:
            with self.subTest(name):
                with self.assertRaises(TypeError):
                    call()

    def test_birth_with_bad_datacards_is_a_value_error(self):
        reducer = ReduceCppEVExport()
        with self.assertRaises(ValueError) as raised:
            reducer.birth("{not json")
        self.assertTrue(str(raised.exception).endswith(" at JsonWrapper::StringToJson"), str(raised.exception))
        reducer.birth(datacards())  # still usable

    def test_death_ignores_its_arguments(self):
        reducer = new_reducer()
        for name, call in [
            ("none", lambda: reducer.death()),
            ("three positional", lambda: reducer.death(1, "two", [3])),
            ("keywords", lambda: reducer.death(now=True, why=None)),
        ]:
            with self.subTest(name):
                self.assertIsNone(call())

    def test_process_arguments(self):
        reducer = new_reducer()
        self.assertTrue(reducer.process(data=spill()).HasImage())
        with self.assertRaises(TypeError):
            reducer.process()
        with self.assertRaises(TypeError):
            reducer.process(spill(), spill())
        with self.assertRaises(RuntimeError) as raised:
            reducer.process(None)
        self.assertEqual(str(raised.exception), PARSE_ERROR)


class NamesAndDocstringsTest(unittest.TestCase):
    def test_texts(self):
        cases = [
            ("module", _ReduceCppEVExport.__doc__, "Please import the class directly from the VANT module."),
            ("type repr", repr(ReduceCppEVExport), "<class '_ReduceCppEVExport.ReduceCppEVExport'>"),
            ("type module", ReduceCppEVExport.__module__, "_ReduceCppEVExport"),
            ("type name", ReduceCppEVExport.__name__, "ReduceCppEVExport"),
            ("class", ReduceCppEVExport.__doc__,
             "Class for processing the VANT data.\n\n  def __init__(self)\n    Initialise the class\n"),
            ("birth", ReduceCppEVExport.birth.__doc__,
             "Initialise the reducer based on datacards\n\n"
             " - datacards: string representation of the control variables\n"),
            ("death", ReduceCppEVExport.death.__doc__, "Deinitialise the reducer ready for the next run\n"),
            ("process", ReduceCppEVExport.process.__doc__,
             "Process the data\n\n - data: a VANT::Data event, either in json, string or VANT\n"
             " native representation.\nReturns a VANT object, typically of VANT::ImageData type.\n"),
            ("can_convert", ReduceCppEVExport.can_convert.__doc__,
             "Returns true if the module can do conversions, else false (or non-existent)"),
        ]
        for name, actual, expected in cases:
            with self.subTest(name):
                self.assertEqual(actual, expected)

    def test_python_classes_may_derive_from_it(self):
        reducer = derived_class()()
        reducer.birth(datacards())
        self.assertTrue(reducer.process(spill()).HasImage())


if __name__ == "__main__":
    unittest.main()
