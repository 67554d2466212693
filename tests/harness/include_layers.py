#!/usr/bin/env python3
"""The source tree's includes against its layers: no include cycle among the files of src/, and
no file (of src/, or a test of tests/<layer>/) including a folder its layer does not link. Prints
each problem and fails when there is one.

    python3 tests/harness/include_layers.py [REPOSITORY]
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tikharness import includes  # noqa: E402


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    problems = includes.check(os.path.abspath(root))
    for problem in problems:
        print(problem)
    if problems:
        print("%d include problem(s)" % len(problems))
        return 1
    print("includes: no cycle, none upward")
    return 0


if __name__ == "__main__":
    sys.exit(main())
