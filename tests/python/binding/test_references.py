"""Nothing is kept or lost per call: reference counts and the interpreter's
allocated blocks stay where they were over many process calls of every form,
the failing ones included. The spills are never exported (spill 3, step 5),
so no file is written in the loop."""

import gc
import sys
import unittest

from binding_fixtures import INPUT_FORMS, new_reducer

CALLS = 10000
# Blocks the interpreter may gain over CALLS calls of one form for reasons of
# its own (free lists, caches); one block kept per call would be CALLS.
BLOCK_BOUND = 100


def allocated_blocks():
    gc.collect()
    return sys.getallocatedblocks()


@unittest.skipIf(sys.getallocatedblocks() == 0,
                 "the interpreter's own allocator is off (PYTHONMALLOC=malloc in the sanitizer run, "
                 "where LeakSanitizer checks for kept memory instead)")
class ReferenceTest(unittest.TestCase):
    def test_every_form_leaves_counts_and_blocks_unchanged(self):
        reducer = new_reducer()
        for name, make_input, error in INPUT_FORMS:
            with self.subTest(name):
                data = make_input()

                def call():
                    try:
                        reducer.process(data)
                    except RuntimeError:
                        if error is None:
                            raise

                for _ in range(100):  # the interpreter's caches settle first
                    call()
                references = sys.getrefcount(data)
                blocks = allocated_blocks()
                for _ in range(CALLS):
                    call()
                self.assertEqual(sys.getrefcount(data), references)
                self.assertLess(allocated_blocks() - blocks, BLOCK_BOUND)

    def test_results_are_released_with_their_last_reference(self):
        reducer = new_reducer()
        data = INPUT_FORMS[0][1]()
        result = reducer.process(data)
        self.assertEqual(sys.getrefcount(result), 2)  # the name and the argument
        for _ in range(3):  # the first two rounds let the interpreter's caches settle
            blocks = allocated_blocks()
            kept = [reducer.process(data) for _ in range(1000)]
            kept_blocks = allocated_blocks() - blocks
            del kept
        self.assertGreater(kept_blocks, 1000, "each kept result holds blocks")
        self.assertLess(allocated_blocks() - blocks, BLOCK_BOUND)

if __name__ == "__main__":
    unittest.main()
