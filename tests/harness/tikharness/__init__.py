"""Test harness of Tıkmaraton, in Python.

Modules:

- ``tikharness.sharefs``: a FUSE file system that passes every call through to a backing
  folder and, on demand, hangs, slows down or fails them, so that a test can serve "the lab's
  shared folder" and make it behave like a stuck NFS server; plus ``LabShare``, the context
  manager that mounts it for a test and always unmounts it again.

Everything here uses only the standard library, except the file system process itself, which
needs Debian's ``python3-fusepy`` (and ``fuse3`` for ``fusermount3``).
"""
