"""Converting a sharded corpus on a Dask cluster.

A shard is one UTF-8 text file (convert_folder) or one partition of a
dask.bag of lines (convert_bag). Each shard is converted as a whole, so its
output is byte for byte what the tolvipinyin command writes for it. Every
worker process keeps its Pinyin instances for all the shards it converts:
one instance per task running at once, which is one per process with
single-threaded workers (``threads_per_worker=1``, the best setting for this
work since the conversion is native code).

Files are read and written by the workers, so src_dir and dst_dir must be
reachable under the same paths from every worker (one machine, or a shared
file system).
"""

import os
import threading

import dask

from . import Pinyin, _word_lists
from ._native import check_options

__all__ = ["convert_folder", "convert_bag"]


class _Instances:
    """Idle Pinyin instances of this process, per dictionary: its folder and
    word lists."""

    def __init__(self):
        self._lock = threading.Lock()
        self._idle = {}

    def acquire(self, dictionary):
        with self._lock:
            idle = self._idle.get(dictionary)
            if idle:
                return idle.pop()
        dict_dir, words = dictionary
        return Pinyin(dict_dir, words=list(words))

    def release(self, dictionary, pinyin):
        with self._lock:
            self._idle.setdefault(dictionary, []).append(pinyin)


_instances = _Instances()


def _with_instance(dictionary, work):
    pinyin = _instances.acquire(dictionary)
    try:
        return work(pinyin)
    finally:
        _instances.release(dictionary, pinyin)


def _convert_shard(source, target, layout, form, width, dictionary):
    _with_instance(
        dictionary, lambda p: p.convert_file(source, target, layout, form, width))
    return target


def _convert_partition(lines, layout, form, width, dictionary):
    lines = list(lines)
    empty = b"" if lines and isinstance(lines[0], bytes) else ""
    text = empty.join(lines)
    result = _with_instance(
        dictionary, lambda p: p.convert(text, layout, form, width))
    return _split_at_lf(result)


def _split_at_lf(text):
    """Lines of `text`, each with its "\\n" (or "\\r\\n"); only LF breaks
    lines, as in the command's output."""
    lf = b"\n" if isinstance(text, bytes) else "\n"
    parts = text.split(lf)
    lines = [part + lf for part in parts[:-1]]
    if parts[-1]:
        lines.append(parts[-1])
    return lines


def _shards(src_dir):
    names = sorted(entry.name for entry in os.scandir(src_dir)
                   if entry.is_file() and not entry.name.startswith("."))
    return names


def _current_client():
    try:
        from distributed import default_client
        return default_client()
    except (ImportError, ValueError):
        return None


def _dictionary(dict_dir, words):
    """What names a worker's instance: the folder and the word lists (as
    absolute paths: the workers may run elsewhere)."""
    lists = tuple(os.path.abspath(path) for path in _word_lists(words))
    return (None if dict_dir is None else os.fsdecode(dict_dir), lists)


def convert_folder(src_dir, dst_dir, client=None, layout="readings", form="word",
                   width=75, dict_dir=None, words=None):
    """Converts every file of `src_dir` (not its subfolders or hidden files)
    into a file of the same name in `dst_dir`, created when missing, one task
    per file. Returns the output paths in name order.

    client: a distributed.Client; None uses the current client when there is
        one, else Dask's local scheduler.
    layout, form, width: as for tolvipinyin.Pinyin.convert.
    dict_dir: the dictionary folder as the workers see it; None for each
        worker's default (see tolvipinyin.default_dict_dir).
    words: word lists layered over it, as for tolvipinyin.Pinyin; the
        workers read them under the same paths.

    A shard that cannot be read, is not UTF-8, or a dictionary that cannot
    be loaded raises the worker's exception here (OSError, ValueError,
    tolvipinyin.DictionaryError).
    """
    check_options(layout, form, width)
    src_dir = os.path.abspath(os.fsdecode(src_dir))
    dst_dir = os.path.abspath(os.fsdecode(dst_dir))
    if os.path.realpath(src_dir) == os.path.realpath(dst_dir):
        raise ValueError(f"dst_dir is src_dir ({src_dir}): the outputs would replace the shards")
    os.makedirs(dst_dir, exist_ok=True)
    names = _shards(src_dir)
    sources = [os.path.join(src_dir, name) for name in names]
    targets = [os.path.join(dst_dir, name) for name in names]
    options = dict(layout=layout, form=form, width=width, dictionary=_dictionary(dict_dir, words))
    if client is None:
        client = _current_client()
    if client is not None:
        futures = client.map(_convert_shard, sources, targets, pure=False, **options)
        return client.gather(futures)
    tasks = [dask.delayed(_convert_shard, pure=False)(s, t, **options)
             for s, t in zip(sources, targets)]
    return list(dask.compute(*tasks))


def convert_bag(bag, layout="readings", form="word", width=75, dict_dir=None, words=None):
    """Converts a dask.bag of lines, each partition as one shard.

    A partition's text is its elements joined as they are, so the elements
    are lines with their line breaks, as dask.bag.read_text gives them (pass
    ``linedelimiter="\\n"`` there to keep "\\r\\n" as it is in the files).
    Elements may be str or UTF-8 bytes. Returns a bag of the same
    partitions holding the converted lines, each with its line break; the
    lines of a partition joined are exactly what the tolvipinyin command
    writes for the partition's text. dict_dir and words as for
    convert_folder. To write one file per partition::

        out.map_partitions(lambda lines: ["".join(lines)]).to_textfiles(
            "out/*.txt", encoding="utf-8", last_endline=False)
    """
    check_options(layout, form, width)
    return bag.map_partitions(_convert_partition, layout=layout, form=form, width=width,
                              dictionary=_dictionary(dict_dir, words))
