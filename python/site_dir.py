"""Prints the site-packages folder for a given install prefix, relative to it.

The interpreter's own site folders come first, so that a package installed
under the default prefix is importable without PYTHONPATH (Debian, for one,
reads /usr/local/lib/python3.X/dist-packages but not .../site-packages).
"""
import os
import site
import sys
import sysconfig

prefix = os.path.abspath(sys.argv[1])
for folder in site.getsitepackages():
    folder = os.path.abspath(folder)
    relative = os.path.relpath(folder, prefix)
    # lib/... only: under the prefix /usr, /usr/local/lib/... is another
    # prefix's folder.
    if relative.split(os.sep)[0] in ("lib", "lib64"):
        print(relative)
        break
else:
    print(os.path.relpath(
        sysconfig.get_path("platlib", "posix_prefix", {"base": prefix, "platbase": prefix}),
        prefix))
