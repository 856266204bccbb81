"""A dictionary that cannot be used raises DictionaryError naming the file
and the line."""

import os
import pickle

import pytest

import tolvipinyin
from conftest import write_dictionary


@pytest.mark.parametrize("files,bad_file,line,words", [
    (dict(tri=None), "TriChar.lib", 0, "cannot open"),
    (dict(char=["中zhōng", "", "国guó"]), "Char.lib", 2, "line 2"),
    (dict(bi=["中国,zhōng,guó", "国家,guó"]), "BiChar.lib", 2, "line 2"),
    (dict(quadr=["中华人民,zhōng,huá,rén"]), "QuadrChar.lib", 1, "line 1"),
])
def test_malformed_dictionary(tmp_path, files, bad_file, line, words):
    folder = write_dictionary(str(tmp_path / "dict"), **files)
    with pytest.raises(tolvipinyin.DictionaryError, match=words) as caught:
        tolvipinyin.Pinyin(folder)
    error = caught.value
    assert error.file == os.path.join(folder, bad_file)
    assert error.filename == error.file
    assert error.line == line
    assert bad_file in str(error)
    assert isinstance(error, OSError) and isinstance(error, ValueError)
    # Dask hands a worker's exception to the client by pickling it.
    copy = pickle.loads(pickle.dumps(error))
    assert (type(copy), str(copy), copy.file, copy.line) == \
        (type(error), str(error), error.file, error.line)


def test_missing_folder_and_wrong_argument(tmp_path, monkeypatch):
    with pytest.raises(tolvipinyin.DictionaryError, match="Char.lib"):
        tolvipinyin.Pinyin(str(tmp_path / "nowhere"))
    monkeypatch.setenv("TOLVIPINYIN_DICT", str(tmp_path / "nowhere"))
    with pytest.raises(tolvipinyin.DictionaryError, match="nowhere"):
        tolvipinyin.Pinyin()
    with pytest.raises(TypeError, match="dict_dir must be a str or path"):
        tolvipinyin.Pinyin(42)
