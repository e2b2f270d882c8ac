# Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
"""The gdk-pixbuf loader as programs use it, through GObject introspection:
a loaders cache of its own for the built module (beside Debian's own
loaders), GDK_PIXBUF_MODULE_FILE pointing at it, and gdk-pixbuf asked for
the formats, the animations, the incremental loads and thumbnails.

    /usr/bin/python3 loader_tests.py BUILD CORPUS

The corpus's MNG and JNG files are held against the host's --frames output
of each; without the corpus those tests are skipped."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

BUILD = os.path.abspath(sys.argv.pop(1))
CORPUS = os.path.abspath(sys.argv.pop(1))
MODULE = os.path.join(BUILD, "libpixbufloader-kaviron.so")
QUERY = "/usr/lib/x86_64-linux-gnu/gdk-pixbuf-2.0/gdk-pixbuf-query-loaders"
SYSTEM_LOADERS = "/usr/lib/x86_64-linux-gnu/gdk-pixbuf-2.0/2.10.0/loaders"


def query_loaders():
    """The query tool and Debian's loaders, from gdk-pixbuf's own pkg-config
    file where it is there."""
    global QUERY, SYSTEM_LOADERS
    try:
        SYSTEM_LOADERS = subprocess.run(
            ["pkg-config", "--variable=gdk_pixbuf_moduledir", "gdk-pixbuf-2.0"],
            capture_output=True, text=True, check=True).stdout.strip()
        QUERY = subprocess.run(
            ["pkg-config", "--variable=gdk_pixbuf_query_loaders",
             "gdk-pixbuf-2.0"],
            capture_output=True, text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        pass


def make_cache(module, path):
    """A loaders cache of Debian's loaders and module, as
    gdk-pixbuf-query-loaders writes it."""
    loaders = sorted(os.path.join(SYSTEM_LOADERS, name)
                     for name in os.listdir(SYSTEM_LOADERS)
                     if name.endswith(".so"))
    made = subprocess.run([QUERY] + loaders + [module], capture_output=True,
                          text=True, check=True)
    with open(path, "w") as cache:
        cache.write(made.stdout)


query_loaders()
SCRATCH = tempfile.mkdtemp(prefix="kaviron-pixbuf-")
CACHE = os.path.join(SCRATCH, "loaders.cache")
make_cache(MODULE, CACHE)
os.environ["GDK_PIXBUF_MODULE_FILE"] = CACHE

import gi  # noqa: E402  (after the cache is named)
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf, GLib  # noqa: E402


def corpus_files():
    """The corpus's MNG and JNG files, by INDEX.tsv."""
    index = os.path.join(CORPUS, "INDEX.tsv")
    if not os.path.exists(index):
        return []
    files = []
    with open(index) as table:
        header = table.readline().rstrip("\n").split("\t")
        path_column, kind_column = header.index("path"), header.index("kind")
        for line in table:
            fields = line.rstrip("\n").split("\t")
            if fields[kind_column] in ("MNG", "JNG"):
                files.append(os.path.join(CORPUS, fields[path_column]))
    return files


def time_at(milliseconds):
    time = GLib.TimeVal()
    time.tv_sec = 1000 + milliseconds // 1000
    time.tv_usec = milliseconds % 1000 * 1000
    return time


def rgba(pixbuf):
    """A pixbuf's pixels as straight RGBA rows, without row padding."""
    if not pixbuf.get_has_alpha():
        pixbuf = pixbuf.add_alpha(False, 0, 0, 0)
    width, stride = pixbuf.get_width(), pixbuf.get_rowstride()
    pixels = pixbuf.get_pixels()
    return b"".join(pixels[y * stride:y * stride + 4 * width]
                    for y in range(pixbuf.get_height()))


def frames_of(animation, limit):
    """The frames of an animation as its iterator shows them, with the delay
    it gives each, the clock advanced by exactly that: [(pixels, delay)],
    up to limit frames or to the last, whose delay is -1 once the
    animation has ended."""
    clock = 0
    iterator = animation.get_iter(time_at(clock))
    frames = []
    while len(frames) < limit:
        delay = iterator.get_delay_time()
        frames.append((rgba(iterator.get_pixbuf()), delay))
        if delay < 0:
            break
        clock += delay
        iterator.advance(time_at(clock))
    return frames


def host_frames(path, folder):
    """The host's --frames of the file: [(pixels, duration_ms)], or None
    when it reads none."""
    run = subprocess.run([os.path.join(BUILD, "kaviron"), "-q", "--frames",
                          folder, path], capture_output=True, text=True)
    name = os.path.splitext(os.path.basename(path))[0]
    table = os.path.join(folder, name + ".frames.tsv")
    if not os.path.exists(table):
        return None
    frames = []
    with open(table) as lines:
        lines.readline()
        for line in lines:
            number, file, milliseconds, _ = line.rstrip("\n").split("\t")
            picture = GdkPixbuf.Pixbuf.new_from_file(os.path.join(folder,
                                                                  file))
            frames.append((rgba(picture), int(milliseconds)))
    return frames if run.returncode in (0, 1) else None


def fed(data, step):
    """The file fed to a GdkPixbufLoader step bytes at a time. The loader
    is named: a loader left to choose asks the MIME database, which knows
    JNG by its signature only with Kaviron's MIME entry installed."""
    loader = GdkPixbuf.PixbufLoader.new_with_type("mng")
    for start in range(0, len(data), step):
        loader.write(data[start:start + step])
    loader.close()
    return loader


class Formats(unittest.TestCase):
    def test_the_format_is_known_by_signature_mime_type_and_extension(self):
        formats = {f.get_name(): f for f in GdkPixbuf.Pixbuf.get_formats()}
        self.assertIn("mng", formats)
        mng = formats["mng"]
        self.assertEqual(sorted(mng.get_mime_types()),
                         ["image/x-jng", "video/x-mng"])
        self.assertEqual(sorted(mng.get_extensions()), ["jng", "mng"])
        self.assertFalse(mng.is_writable())
        # PNG stays with gdk-pixbuf's own loader.
        self.assertIn("png", formats)

    def test_a_file_without_its_extension_is_recognised(self):
        sample = os.path.join(BUILD, "sample.mng")
        unnamed = os.path.join(SCRATCH, "sample")
        shutil.copyfile(sample, unnamed)
        info, width, height = GdkPixbuf.Pixbuf.get_file_info(unnamed)
        self.assertEqual(info.get_name(), "mng")
        animation = GdkPixbuf.PixbufAnimation.new_from_file(unnamed)
        self.assertEqual((animation.get_width(), animation.get_height()),
                         (width, height))
        self.assertFalse(animation.is_static_image())


class Errors(unittest.TestCase):
    CASES = [
        ("empty", b""),
        ("the signature alone", b"\x8aMNG\r\n\x1a\n"),
        ("a truncated header", b"\x8aMNG\r\n\x1a\n\x00\x00\x00\x1cMHDR"),
        ("a JNG of nothing", b"\x8bJNG\r\n\x1a\n" + b"\x00" * 40),
    ]

    def test_each_bad_file_is_an_error_with_words(self):
        for name, data in self.CASES:
            with self.subTest(name):
                path = os.path.join(SCRATCH, "bad.mng")
                with open(path, "wb") as file:
                    file.write(data)
                with self.assertRaises(GLib.Error) as caught:
                    GdkPixbuf.PixbufAnimation.new_from_file(path)
                self.assertEqual(caught.exception.domain,
                                 "gdk-pixbuf-error-quark")
                if data:
                    self.assertIn("MNG or JNG", caught.exception.message)
                loader = GdkPixbuf.PixbufLoader.new_with_type("mng")
                with self.assertRaises(GLib.Error):
                    loader.write(data)
                    loader.close()

    def test_a_png_is_not_taken(self):
        loader = GdkPixbuf.PixbufLoader.new_with_type("mng")
        png = b"\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR" + b"\x00" * 32
        with self.assertRaises(GLib.Error) as caught:
            loader.write(png)
            loader.close()
        self.assertIn("neither signature", caught.exception.message)


class Corpus(unittest.TestCase):
    def setUp(self):
        self.files = corpus_files()
        if not self.files:
            self.skipTest("no corpus at " + CORPUS)

    def test_every_file_gives_the_hosts_frames_and_delays(self):
        for path in self.files:
            with self.subTest(os.path.relpath(path, CORPUS)):
                folder = tempfile.mkdtemp(dir=SCRATCH)
                expected = host_frames(path, folder)
                shutil.rmtree(folder)
                if expected is None:
                    with self.assertRaises(GLib.Error):
                        GdkPixbuf.PixbufAnimation.new_from_file(path)
                    continue
                # A frame the host gives 0 ms (its exact time rounds to
                # none) is never on show in a timed playback; after the
                # last one on show the animation ends on the host's last
                # frame, or begins again.
                shown = [frame for frame in expected if frame[1] > 0] \
                    or expected[-1:]
                animation = GdkPixbuf.PixbufAnimation.new_from_file(path)
                got = frames_of(animation, len(shown) + 1)
                for number, frame in enumerate(shown):
                    self.assertEqual(got[number][0], frame[0],
                                     "frame %d" % (number + 1))
                    if got[number][1] >= 0:
                        self.assertEqual(got[number][1], frame[1],
                                         "the delay of frame %d"
                                         % (number + 1))
                if len(got) > len(shown):
                    after = got[len(shown)]
                    self.assertIn(after, [(expected[-1][0], -1), got[0]])
                count = len(expected)
                self.assertEqual(animation.is_static_image(),
                                 count == 1 or path.endswith(".jng"))
                picture = GdkPixbuf.Pixbuf.new_from_file(path)
                self.assertEqual(rgba(picture), expected[0][0])

    def test_a_file_fed_a_byte_at_a_time_gives_the_same_frames(self):
        for path in self.files:
            with self.subTest(os.path.relpath(path, CORPUS)):
                with open(path, "rb") as file:
                    data = file.read()
                try:
                    whole = frames_of(
                        GdkPixbuf.PixbufAnimation.new_from_file(path), 500)
                except GLib.Error as error:
                    with self.assertRaises(GLib.Error):
                        fed(data, 1 if len(data) < 65536 else 4096)
                    continue
                loader = fed(data, 1 if len(data) < 65536 else 4096)
                self.assertEqual(frames_of(loader.get_animation(), 500), whole)
                self.assertEqual(rgba(loader.get_pixbuf()), whole[0][0])


class Thumbnailer(unittest.TestCase):
    def thumbnail(self, path, size):
        output = os.path.join(SCRATCH, "thumbnail.png")
        if os.path.exists(output):
            os.unlink(output)
        run = subprocess.run(["gdk-pixbuf-thumbnailer", "-s", str(size),
                              path, output], capture_output=True, text=True)
        return run, output

    def test_gdk_pixbuf_thumbnailer_makes_one_with_the_cache(self):
        files = [os.path.join(BUILD, "sample.mng")]
        files += [f for f in corpus_files()
                  if f.endswith(os.path.join("jngsuite", "C1CBN0.jng"))]
        for path in files:
            with self.subTest(os.path.basename(path)):
                run, output = self.thumbnail(path, 128)
                self.assertEqual(run.returncode, 0, run.stderr)
                thumbnail = GdkPixbuf.Pixbuf.new_from_file(output)
                self.assertLessEqual(max(thumbnail.get_width(),
                                         thumbnail.get_height()), 128)


CRASHING_WORKER = """#!/bin/sh
kill -%s $$
"""

CHILD = """
import gi, sys
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf, GLib
try:
    GdkPixbuf.PixbufAnimation.new_from_file(sys.argv[1])
    print("read")
except GLib.Error as error:
    print(error.message)
loader = GdkPixbuf.PixbufLoader.new_with_type("mng")
try:
    loader.write(open(sys.argv[1], "rb").read())
    loader.close()
    print("read")
except GLib.Error as error:
    print(error.message)
# And the program goes on with another format's loader.
picture = GdkPixbuf.Pixbuf.new_from_file(sys.argv[2])
print(picture.get_width())
"""


class Worker(unittest.TestCase):
    """A module of its own beside a worker that dies by a signal: each
    load is a GError naming it, and the program goes on."""

    def test_a_worker_that_dies_is_an_error_and_the_program_goes_on(self):
        for signal, words in (("SEGV", "the decoder crashed: SIGSEGV"),
                              ("KILL", "the decoder crashed: SIGKILL")):
            with self.subTest(signal):
                tree = tempfile.mkdtemp(dir=SCRATCH)
                module = os.path.join(tree, os.path.basename(MODULE))
                shutil.copyfile(MODULE, module)
                open(os.path.join(tree, "CMakeCache.txt"), "w").close()
                worker = os.path.join(tree, "kaviron-worker")
                with open(worker, "w") as script:
                    script.write(CRASHING_WORKER % signal)
                os.chmod(worker, 0o755)
                cache = os.path.join(tree, "loaders.cache")
                make_cache(module, cache)
                gif = os.path.join(tree, "one.gif")
                GdkPixbuf.Pixbuf.new(GdkPixbuf.Colorspace.RGB, False, 8, 3, 2) \
                    .savev(gif.replace(".gif", ".png"), "png", [], [])
                run = subprocess.run(
                    [sys.executable, "-c", CHILD,
                     os.path.join(BUILD, "sample.mng"),
                     gif.replace(".gif", ".png")],
                    env=dict(os.environ, GDK_PIXBUF_MODULE_FILE=cache),
                    capture_output=True, text=True, timeout=60)
                self.assertEqual(run.returncode, 0, run.stderr)
                lines = run.stdout.splitlines()
                self.assertEqual(len(lines), 3, run.stdout)
                for line in lines[:2]:
                    self.assertIn(words, line)
                    self.assertIn("Kaviron could not read", line)
                self.assertEqual(lines[2], "3")


class Installed(unittest.TestCase):
    """The module as `make install` puts it, staged: it finds the worker
    of its own prefix, from where it lies below it."""

    def test_the_installed_module_plays_through_its_prefixs_worker(self):
        stage = tempfile.mkdtemp(dir=SCRATCH)
        install = subprocess.run(["cmake", "--install", BUILD, "--prefix",
                                  "/usr/local"], capture_output=True,
                                 text=True, env=dict(os.environ,
                                                     DESTDIR=stage))
        self.assertEqual(install.returncode, 0, install.stderr)
        loaders = subprocess.run(["find", stage, "-name",
                                  os.path.basename(MODULE)],
                                 capture_output=True, text=True).stdout.split()
        self.assertEqual(len(loaders), 1)
        self.assertTrue(loaders[0].startswith(
            os.path.join(stage, "usr/local/lib/")))
        cache = os.path.join(stage, "loaders.cache")
        make_cache(loaders[0], cache)
        picture = os.path.join(stage, "one.png")
        GdkPixbuf.Pixbuf.new(GdkPixbuf.Colorspace.RGB, False, 8, 3, 2) \
            .savev(picture, "png", [], [])
        sample = os.path.join(BUILD, "sample.mng")
        run = subprocess.run([sys.executable, "-c", CHILD, sample, picture],
                             env=dict(os.environ,
                                      GDK_PIXBUF_MODULE_FILE=cache),
                             capture_output=True, text=True, timeout=60)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout.splitlines(), ["read", "read", "3"])


if __name__ == "__main__":
    try:
        unittest.main(verbosity=2)
    finally:
        shutil.rmtree(SCRATCH, ignore_errors=True)
