# Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
"""The gdk-pixbuf loader's time for every MNG and JNG of the corpus against
Qt's MNG plugin (qt5-image-formats-plugins through PyQt5), each reading a
file's every frame into memory, in one process each, RUNS times a file:

    GDK_PIXBUF_MODULE_FILE=CACHE QT_QPA_PLATFORM=offscreen \\
        /usr/bin/python3 bench/loader-figures.py CORPUS RUNS

Prints a line a file: its name, then for each reader the frames it gave
(- when it read none) and its median milliseconds; then, on standard
error, the files each reads and, over those both read, the median and
the worst of those times."""

import os
import statistics
import sys
import time

import gi
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf, GLib  # noqa: E402
from PyQt5.QtGui import QGuiApplication, QImageReader  # noqa: E402

corpus, runs = sys.argv[1], int(sys.argv[2])
application = QGuiApplication(sys.argv[:1])


def pixbuf_frames(path):
    """Every frame is decoded by the load; the frames of one play are
    counted after it, untimed, until the first comes round again."""
    return GdkPixbuf.PixbufAnimation.new_from_file(path)


def count_pixbuf_frames(animation):
    start = GLib.TimeVal()
    iterator = animation.get_iter(start)
    first = hash(iterator.get_pixbuf())
    frames, clock = 1, 0
    while iterator.get_delay_time() >= 0:
        clock += iterator.get_delay_time()
        moment = GLib.TimeVal()
        moment.tv_sec, moment.tv_usec = clock // 1000, clock % 1000 * 1000
        if iterator.advance(moment):
            if hash(iterator.get_pixbuf()) == first:
                break
            frames += 1
    return frames


def qt_frames(path):
    reader = QImageReader(path, b"mng" if path.endswith(".mng") else b"")
    frames = 0
    while reader.canRead():
        if reader.read().isNull():
            break
        frames += 1
    return frames


def measure(read, path):
    times, frames = [], None
    for _ in range(runs):
        start = time.perf_counter()
        try:
            frames = read(path)
        except GLib.Error:
            return None, None
        times.append((time.perf_counter() - start) * 1000)
    if isinstance(frames, GdkPixbuf.PixbufAnimation):
        frames = count_pixbuf_frames(frames)
    return frames or None, statistics.median(times)


rows = []
with open(os.path.join(corpus, "INDEX.tsv")) as index:
    header = index.readline().rstrip("\n").split("\t")
    for line in index:
        fields = dict(zip(header, line.rstrip("\n").split("\t")))
        if fields["kind"] not in ("MNG", "JNG"):
            continue
        path = os.path.join(corpus, fields["path"])
        row = [fields["path"]]
        for read in (pixbuf_frames, qt_frames):
            frames, milliseconds = measure(read, path)
            row += ["-", "-"] if frames is None \
                else [str(frames), "%.2f" % milliseconds]
        print("\t".join(row), flush=True)
        rows.append(row)

both = [row for row in rows if row[1] != "-" and row[3] != "-"]
print("files %d, the loader reads %d, Qt reads %d, both %d" % (
    len(rows), sum(row[1] != "-" for row in rows),
    sum(row[3] != "-" for row in rows), len(both)), file=sys.stderr)
for name, column in (("loader", 2), ("Qt", 4)):
    times = [float(row[column]) for row in both]
    worst = max(both, key=lambda row: float(row[column]))
    print("%s: median %.2f ms, worst %s ms (%s), all %.0f ms" % (
        name, statistics.median(times), worst[column], worst[0],
        sum(times)), file=sys.stderr)
