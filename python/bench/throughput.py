"""Throughput of the Python module against the C++ library, and of the Dask
helper with 1, 2 and 4 workers, all in one run.

    cmake -S . -B build-python -G Ninja -DTOLVI_BUILD_PYTHON=ON
    cmake --build build-python --target all tolvi_python_baseline
    /usr/bin/python3 python/bench/throughput.py --build build-python

Corpus: the sentences of --sentences (default ../shared/data/cpp-dev/dev.sent
beside the repository), U+2581 marks removed, joined with LF and repeated to
--mb megabytes of UTF-8. The module converts that str, and the same text
as UTF-8 bytes; the C++ side
(tolvi_python_baseline) converts the same text as the engine takes it,
UTF-16 with CR LF, so the module's figure includes everything it adds:
UTF-8 in and out, line breaks, the Python objects. Both are the best of
--rounds conversions after a warm-up.

The Dask run writes --shards copies of the corpus as files and converts the
folder with convert_folder on a LocalCluster of single-threaded worker
processes; the figure is the second of two runs (the first loads each
worker's dictionary).
"""

import argparse
import logging
import os
import shutil
import subprocess
import sys
import tempfile
import time

PAIRS = [(0, 2, "readings", "word"), (1, 2, "readings", "syllable"),
         (0, 1, "inline", "word"), (1, 1, "inline", "syllable"),
         (0, 0, "annotated", "word"), (1, 0, "annotated", "syllable")]


def corpus(path, megabytes):
    with open(path, encoding="utf-8") as file:
        sentences = [line.rstrip("\r\n").replace("\u2581", "") for line in file]
    once = "\n".join(sentences) + "\n"
    repeat = max(1, round(megabytes * 1e6 / len(once.encode("utf-8"))))
    return once * repeat


def best_of(rounds, call):
    call()
    best = float("inf")
    for _ in range(rounds):
        start = time.perf_counter()
        call()
        best = min(best, time.perf_counter() - start)
    return best


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(root, "build-python"))
    parser.add_argument("--sentences",
                        default=os.path.join(root, "..", "shared", "data", "cpp-dev", "dev.sent"))
    parser.add_argument("--mb", type=float, default=4.0)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--shards", type=int, default=16)
    parser.add_argument("--workers", default="1,2,4")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    sys.path.insert(0, os.path.join(build, "python"))
    os.environ["PYTHONPATH"] = os.path.join(build, "python")
    import tolvipinyin

    text = corpus(args.sentences, args.mb)
    units = len(text.encode("utf-16-le")) // 2  # LF text; the C++ text has a CR more per line
    megabytes = len(text.encode("utf-8")) / 1e6
    dict_dir = os.path.join(build, "share", "tolvipinyin")
    print(f"corpus: {megabytes:.2f} MB UTF-8, {units:,} UTF-16 units, "
          f"{text.count(chr(10)):,} lines; best of {args.rounds}")

    work = tempfile.mkdtemp(prefix="tolvi-pybench.")
    try:
        engine_text = os.path.join(work, "corpus.u16")
        with open(engine_text, "wb") as file:
            file.write(text.replace("\n", "\r\n").encode("utf-16-le"))
        baseline = subprocess.run(
            [os.path.join(build, "bin", "tolvi_python_baseline"), dict_dir, engine_text,
             str(args.rounds)], check=True, stdout=subprocess.PIPE, text=True).stdout
        cpp = {}
        for line in baseline.split("\n"):
            if line:
                flag0, flag1, seconds = line.split()
                cpp[(int(flag0), int(flag1))] = float(seconds)

        pinyin = tolvipinyin.Pinyin(dict_dir)
        data = text.encode("utf-8")
        print("\n| pair | C++ library M units/s | module, str: M units/s | str time / C++ time "
              "| module, UTF-8 bytes: M units/s | bytes time / C++ time |")
        print("|---|---|---|---|---|---|")
        for flag0, flag1, layout, form in PAIRS:
            on_str = best_of(args.rounds, lambda: pinyin.convert(text, layout, form))
            on_bytes = best_of(args.rounds, lambda: pinyin.convert(data, layout, form))
            base = cpp[(flag0, flag1)]
            print(f"| ({flag0},{flag1}) {layout}, {form} | {units / base / 1e6:.1f} | "
                  f"{units / on_str / 1e6:.1f} | {on_str / base:.2f} | "
                  f"{units / on_bytes / 1e6:.1f} | {on_bytes / base:.2f} |")

        dask_run(work, text, megabytes, units, args, dict_dir)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def dask_run(work, text, megabytes, units, args, dict_dir):
    from distributed import Client, LocalCluster

    # Workers closing with their cluster log lost heartbeats; not a result.
    logging.getLogger("distributed").setLevel(logging.CRITICAL)

    import tolvipinyin.dask

    src = os.path.join(work, "shards")
    os.makedirs(src)
    for i in range(args.shards):
        with open(os.path.join(src, f"shard-{i:03d}.txt"), "w", encoding="utf-8",
                  newline="") as file:
            file.write(text)
    total_mb, total_units = megabytes * args.shards, units * args.shards
    print(f"\nDask: {args.shards} shards, {total_mb:.1f} MB, readings/word, "
          f"LocalCluster with single-threaded worker processes, {os.cpu_count()} CPUs")
    print("\n| workers | seconds | MB/s | M units/s |")
    print("|---|---|---|---|")
    for workers in (int(n) for n in args.workers.split(",")):
        dst = os.path.join(work, f"out-{workers}")
        with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                          dashboard_address=None) as cluster, Client(cluster) as client:
            tolvipinyin.dask.convert_folder(src, dst, client=client, dict_dir=dict_dir)
            start = time.perf_counter()
            tolvipinyin.dask.convert_folder(src, dst, client=client, dict_dir=dict_dir)
            seconds = time.perf_counter() - start
        shutil.rmtree(dst)
        print(f"| {workers} | {seconds:.2f} | {total_mb / seconds:.1f} | "
              f"{total_units / seconds / 1e6:.1f} |")


if __name__ == "__main__":
    main()
