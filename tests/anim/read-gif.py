# Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
# read-gif.py GIF: reads an animated GIF with Pillow, a reader of its own,
# frame by frame as Pillow composites them, and prints
#   size W H
#   loop L              (none without a NETSCAPE2.0 extension)
#   durations D1 D2 ... (milliseconds, as Pillow gives them)
#   crc32 C1 C2 ...     (of each frame as red, green, blue, alpha bytes,
#                        every transparent pixel 0, 0, 0, 0)
# or "error WHY" when Pillow cannot read it.
import sys
import zlib

from PIL import Image


def crc(frame):
    rgba = frame.convert("RGBA")
    opaque = rgba.getchannel("A").point(lambda alpha: 255 if alpha else 0)
    clear = Image.new("RGBA", rgba.size, (0, 0, 0, 0))
    return "%08x" % zlib.crc32(Image.composite(rgba, clear, opaque).tobytes())


def main():
    try:
        with Image.open(sys.argv[1]) as image:
            if image.format != "GIF":
                raise ValueError("not a GIF: " + str(image.format))
            loop = image.info.get("loop", "none")
            durations = []
            crcs = []
            for index in range(getattr(image, "n_frames", 1)):
                image.seek(index)
                durations.append("%d" % image.info.get("duration", 0))
                crcs.append(crc(image))
            print("size %d %d" % image.size)
            print("loop %s" % loop)
            print("durations " + " ".join(durations))
            print("crc32 " + " ".join(crcs))
    except Exception as error:  # noqa: BLE001 - reported as the answer
        print("error " + str(error).replace("\n", " "))


main()
