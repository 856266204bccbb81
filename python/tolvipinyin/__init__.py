"""Chinese text to Hanyu Pinyin, on the TolviPinyin engine.

    >>> import tolvipinyin
    >>> tolvipinyin.convert("我爱中国。")
    'wǒ ài zhōngguó 。'

The dictionary is the one given as ``dict_dir``, else the folder named by
the environment variable TOLVIPINYIN_DICT, else the dictionary shipped with
the package (the install's share/tolvipinyin).

Every conversion gives exactly what the ``tolvipinyin`` command writes for
the same text, line breaks included. Conversions run without the
interpreter lock, so threads convert in parallel.
"""

import os
import threading

from . import _config
from ._errors import DictionaryError
from ._native import Pinyin as _NativePinyin

__all__ = ["DictionaryError", "Pinyin", "convert", "default_dict_dir"]

_DICT_VARIABLE = "TOLVIPINYIN_DICT"


def default_dict_dir():
    """The folder Pinyin() loads when given none: $TOLVIPINYIN_DICT when set
    and not empty, else the shipped dictionary."""
    return os.environ.get(_DICT_VARIABLE) or _config.DICTIONARY_DIR


_PATH_TYPES = (str, bytes, os.PathLike)


def _word_lists(words):
    """The word-list files of a `words` argument (None, or a list of str or
    paths) as a list of str; TypeError for anything else, one path included
    (a str would otherwise be taken letter by letter)."""
    if words is None:
        return []
    if isinstance(words, _PATH_TYPES):
        raise TypeError("words must be a list of word-list files, not one path; "
                        "write words=[path]")
    try:
        words = list(words)
    except TypeError:
        raise TypeError(f"words must be a list of word-list files, not "
                        f"{type(words).__name__}") from None
    for item in words:
        if not isinstance(item, _PATH_TYPES):
            raise TypeError(f"each of words must be a str or path, not {type(item).__name__}")
    return [os.fsdecode(item) for item in words]


class Pinyin(_NativePinyin):
    __doc__ = _NativePinyin.__doc__ + """
dict_dir: the dictionary folder (str or path); None for default_dict_dir().
words: word lists (a list of str or paths, UTF-8 files of 'word reading'
    lines, see docs/source-format.md) layered over the folder as
    ``tolvipinyin --words`` layers them: a later list wins over an earlier
    one, every list over the folder. None or empty for none.
Raises DictionaryError when a file of the folder or a list is missing or
malformed; for a faulty list line it names the list and the line.
"""

    def __init__(self, dict_dir=None, words=None):
        if dict_dir is None:
            dict_dir = default_dict_dir()
        elif not isinstance(dict_dir, _PATH_TYPES):
            raise TypeError(
                f"dict_dir must be a str or path, not {type(dict_dir).__name__}")
        super().__init__(os.fsdecode(dict_dir), _word_lists(words))

    def __reduce__(self):
        # A pickled instance is its dictionary folder, word lists and width:
        # unpickling loads the dictionary and the lists again (in the
        # receiving process, for Dask and multiprocessing), rather than
        # sending megabytes of table.
        return (type(self), (self.dict_dir, list(self.words)), {"char_num": self.char_num})

    def __setstate__(self, state):
        self.char_num = state["char_num"]


_local = threading.local()


def convert(text, layout="readings", form="word", width=75):
    """Converts `text` like Pinyin.convert, with this thread's own instance
    of the default dictionary (see default_dict_dir). The instance is
    loaded at the thread's first call, and again when the default folder
    has changed since (TOLVIPINYIN_DICT set to another folder)."""
    folder = default_dict_dir()
    pinyin = getattr(_local, "pinyin", None)
    if pinyin is None or _local.folder != folder:
        pinyin = Pinyin(folder)
        _local.pinyin, _local.folder = pinyin, folder
    return pinyin.convert(text, layout, form, width)
