"""The ROOT module: record proxies, their class names and addresses."""

import json
import unittest

import ROOT

SPILL = json.dumps({
    "daq_event_type": "physics_event",
    "run_number": 512,
    "spill_number": 40,
    "recon_events": [{"sci_fi_event": {"clusters": [
        {"tracker": 0, "station": 1, "plane": 2, "alpha": 0.25,
         "position": {"x": 0.0, "y": 0.0, "z": 1200.0}}]}}],
})


class ProxyTest(unittest.TestCase):

    def test_factories_make_proxies_of_their_class(self):
        cases = [
            ("Data", ROOT.VANT.Data, (), "VANT::Data"),
            ("Data of a document", ROOT.VANT.Data, ('{"run_number": 1}',), "VANT::Data"),
            ("JobHeaderData", ROOT.VANT.JobHeaderData, (), "VANT::JobHeaderData"),
            ("JobFooterData", ROOT.VANT.JobFooterData, (), "VANT::JobFooterData"),
            ("RunHeaderData", ROOT.VANT.RunHeaderData, (), "VANT::RunHeaderData"),
            ("RunFooterData", ROOT.VANT.RunFooterData, (), "VANT::RunFooterData"),
            ("ImageData", ROOT.VANT.ImageData, (), "VANT::ImageData"),
            ("TVector3", ROOT.TVector3, (1.0, 2.0, 3.0), "TVector3"),
        ]
        addresses = set()
        proxies = []  # kept alive so that no address is reused
        for name, factory, args, class_name in cases:
            with self.subTest(name):
                proxy = factory(*args)
                proxies.append(proxy)
                self.assertEqual(proxy.Class_Name(), class_name)
                self.assertIs(type(proxy.Class_Name()), str)
                address = ROOT.AddressOf(proxy)
                self.assertIsInstance(address, int)
                self.assertNotEqual(address, 0)
                addresses.add(address)
        self.assertEqual(len(addresses), len(cases))

    def test_null_proxy_holds_address_zero(self):
        for class_name in ["VANT::Data", "VANT::ImageData", "SomeOtherClass", ""]:
            with self.subTest(class_name):
                proxy = ROOT.NullProxy(class_name)
                self.assertEqual(proxy.Class_Name(), class_name)
                self.assertEqual(ROOT.AddressOf(proxy), 0)

    def test_proxy_type_can_be_subclassed(self):
        class Sub(type(ROOT.NullProxy("VANT::Data"))):
            pass
        sub = Sub("VANT::Data")
        self.assertEqual(sub.Class_Name(), "VANT::Data")
        self.assertEqual(ROOT.AddressOf(sub), 0)

    def test_address_of_refuses_what_is_not_a_proxy(self):
        for value in [None, 0, "VANT::Data", object()]:
            with self.subTest(repr(value)):
                with self.assertRaises(TypeError):
                    ROOT.AddressOf(value)

    def test_bad_arguments_raise_type_error(self):
        cases = [
            ("Data of bytes", ROOT.VANT.Data, (SPILL.encode(),)),
            ("Data of an int", ROOT.VANT.Data, (1,)),
            ("JobHeaderData with an argument", ROOT.VANT.JobHeaderData, (1,)),
            ("TVector3 of two numbers", ROOT.TVector3, (1.0, 2.0)),
            ("TVector3 of a str", ROOT.TVector3, ("1", 2.0, 3.0)),
            ("NullProxy of None", ROOT.NullProxy, (None,)),
        ]
        for name, factory, args in cases:
            with self.subTest(name):
                with self.assertRaises(TypeError):
                    factory(*args)


class DataTest(unittest.TestCase):

    def test_spill_document_makes_a_record(self):
        proxy = ROOT.VANT.Data(SPILL)
        self.assertEqual(proxy.Class_Name(), "VANT::Data")
        self.assertNotEqual(ROOT.AddressOf(proxy), 0)

    def test_bad_document_raises_value_error_with_the_framework_text(self):
        cases = [
            ("not JSON", "{", "at JsonWrapper::StringToJson"),
            ("trailing content", "{} {}", "at JsonWrapper::StringToJson"),
            ("not an object", "[1, 2]", "at JsonCppSpillConverter::_convert"),
            ("wrong leaf type", '{"run_number": "512"}', "run_number"),
            ("missing leaf", json.dumps({"recon_events": [{"sci_fi_event": {"clusters": [
                {"tracker": 0, "station": 1, "plane": 2, "position": {"x": 0.0, "y": 0.0, "z": 1.0}}]}}]}),
             "recon_events[0].sci_fi_event.clusters[0].alpha is missing"),
        ]
        for name, text, fragment in cases:
            with self.subTest(name):
                with self.assertRaises(ValueError) as raised:
                    ROOT.VANT.Data(text)
                self.assertIn(fragment, str(raised.exception))


class ImageDataTest(unittest.TestCase):

    def test_new_record_holds_no_image(self):
        self.assertIs(ROOT.VANT.ImageData().HasImage(), False)

    def test_has_image_on_a_null_proxy_raises(self):
        with self.assertRaises(ReferenceError):
            ROOT.NullProxy("VANT::ImageData").HasImage()

    def test_has_image_belongs_to_image_data_only(self):
        for proxy in [ROOT.VANT.Data(), ROOT.TVector3(0.0, 0.0, 0.0), ROOT.NullProxy("VANT::Data")]:
            with self.subTest(proxy.Class_Name()):
                with self.assertRaises(AttributeError):
                    proxy.HasImage()

    def test_dir_shows_the_methods_of_its_class(self):
        for proxy, shown, hidden in [(ROOT.VANT.ImageData(), "HasImage", None),
                                     (ROOT.NullProxy("VANT::ImageData"), "HasImage", None),
                                     (ROOT.VANT.Data(), "Class_Name", "HasImage")]:
            with self.subTest(proxy.Class_Name()):
                names = dir(proxy)
                self.assertIn(shown, names)
                self.assertIn("Class_Name", names)
                if hidden:
                    self.assertNotIn(hidden, names)


if __name__ == "__main__":
    unittest.main()
