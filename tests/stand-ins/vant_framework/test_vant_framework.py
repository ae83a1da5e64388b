"""vant_framework.json_capsule: JSON values handed over in named capsules."""

import ctypes
import gc
import unittest

import vant_framework

_is_valid = ctypes.pythonapi.PyCapsule_IsValid
_is_valid.argtypes = [ctypes.py_object, ctypes.c_char_p]
_is_valid.restype = ctypes.c_int


def is_capsule_named(capsule, name):
    return _is_valid(capsule, name.encode()) == 1


class JsonCapsuleTest(unittest.TestCase):

    def test_capsule_carries_the_name_asked_for(self):
        cases = [
            ("default", {}, "JsonCpp"),
            ("keyword", {"name": "OtherName"}, "OtherName"),
            ("empty name", {"name": ""}, ""),
        ]
        for label, kwargs, name in cases:
            with self.subTest(label):
                capsule = vant_framework.json_capsule('{"run_number": 1}', **kwargs)
                self.assertEqual(type(capsule).__name__, "PyCapsule")
                self.assertTrue(is_capsule_named(capsule, name))
                self.assertEqual(is_capsule_named(capsule, "JsonCpp"), name == "JsonCpp")

    def test_name_outlives_the_argument(self):
        name = "".join(["Json", "Cpp", "Copy"])  # a str made at run time, dropped below
        capsule = vant_framework.json_capsule("[1, 2]", name=name)
        del name
        gc.collect()
        # Strings of the same size take over the freed memory of the argument.
        overwrite = ["".join(["Xxxx", "Xxx", str(i % 10) * 4]) for i in range(100)]
        self.assertTrue(is_capsule_named(capsule, "JsonCppCopy"))

    def test_accepts_any_json_document(self):
        for text in ['{"a": [1, 2.5, null]}', "[]", "3", '"text"', "NaN", "-Infinity"]:
            with self.subTest(text):
                self.assertTrue(is_capsule_named(vant_framework.json_capsule(text), "JsonCpp"))

    def test_bad_document_raises_value_error_with_the_framework_text(self):
        for text in ["", "{", '{"a": 1} trailing', '{"a" 1}']:
            with self.subTest(text):
                with self.assertRaises(ValueError) as raised:
                    vant_framework.json_capsule(text)
                self.assertIn(" at JsonWrapper::StringToJson", str(raised.exception))

    def test_bad_arguments_raise_type_error(self):
        cases = [
            ("bytes text", (b"{}",), {}),
            ("no text", (), {}),
            ("name None", ("{}",), {"name": None}),
            ("unknown keyword", ("{}",), {"label": "JsonCpp"}),
        ]
        for label, args, kwargs in cases:
            with self.subTest(label):
                with self.assertRaises(TypeError):
                    vant_framework.json_capsule(*args, **kwargs)


if __name__ == "__main__":
    unittest.main()
