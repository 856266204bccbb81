"""Shared fixtures: the built package, the tolvipinyin command beside it,
and small dictionary folders written for a test.

The build folder is $TOLVI_BUILD_DIR, else <repository>/build. Its
python/ folder holds the package as the build leaves it, its bin/ the
command, its share/tolvipinyin/ the shipped dictionary.
"""

import os
import subprocess
import sys

import pytest

_HERE = os.path.dirname(os.path.abspath(__file__))
BUILD_DIR = os.path.abspath(
    os.environ.get("TOLVI_BUILD_DIR") or os.path.join(_HERE, "..", "..", "build"))
PACKAGE_PARENT = os.path.join(BUILD_DIR, "python")
sys.path.insert(0, PACKAGE_PARENT)
# Worker processes started by the tests (Dask) import the package too.
os.environ["PYTHONPATH"] = os.pathsep.join(
    [PACKAGE_PARENT] + [p for p in os.environ.get("PYTHONPATH", "").split(os.pathsep) if p])

COMMAND = os.path.join(BUILD_DIR, "bin", "tolvipinyin")
SHIPPED_DICT = os.path.join(BUILD_DIR, "share", "tolvipinyin")

LAYOUTS = ("readings", "inline", "annotated")
FORMS = ("word", "syllable")


def run_command(data, layout="readings", form="word", width=75, dict_dir=SHIPPED_DICT,
                words=()):
    """What the tolvipinyin command writes for the UTF-8 bytes `data`, with
    the word lists `words` (--words) layered over `dict_dir`."""
    lists = [arg for path in words for arg in ("--words", path)]
    done = subprocess.run(
        [COMMAND, "-q", "-j", "1", "-l", layout, "-f", form, "-w", str(width), "-d", dict_dir]
        + lists,
        input=data, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    assert done.returncode == 0, done.stderr.decode("utf-8", "replace")
    return done.stdout


def write_dictionary(folder, char=(), bi=(), tri=(), quadr=()):
    """Writes a dictionary folder from lists of lines, each file UTF-16LE with
    CR LF between lines. An empty list leaves a one-line placeholder so that
    the file is valid; pass None to leave the file out."""
    os.makedirs(folder, exist_ok=True)
    placeholder = {"Char": "一yī", "BiChar": "一一,yī,yī", "TriChar": "一一一,yī,yī,yī",
                   "QuadrChar": "一一一一,yī,yī,yī,yī"}
    for name, lines in (("Char", char), ("BiChar", bi), ("TriChar", tri), ("QuadrChar", quadr)):
        if lines is None:
            continue
        lines = list(lines) or [placeholder[name]]
        with open(os.path.join(folder, name + ".lib"), "wb") as file:
            file.write("\r\n".join(lines).encode("utf-16-le"))
    return folder


@pytest.fixture
def small_dict(tmp_path):
    """A dictionary that knows 中, 国, 文, 人 and the words 中国 and 中国人."""
    return write_dictionary(
        str(tmp_path / "dict"),
        char=["中zhōng", "国guó", "文wén", "人rén"],
        bi=["中国,zhōng,guó#中文,zhōng,wén"],
        tri=["中国人,zhōng,guó,rén"])
