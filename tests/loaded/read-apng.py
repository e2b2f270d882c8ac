# Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
# read-apng.py APNG...: reads each animated PNG with Pillow, a reader of
# its own, frame by frame, composited as the file says, and prints one
# line for each file,
#   FILE<TAB>frames N<TAB>plays P<TAB>size W H<TAB>durations D1,D2,...<TAB>crc32 C1,C2,...
# where Ci is the CRC-32 of the i-th frame as raw red, green, blue, alpha
# bytes (the frames themselves would be gigabytes over the corpus); or
# FILE<TAB>error WHY when Pillow cannot read it.
import sys
import zlib

from PIL import Image


def read(path):
    with Image.open(path) as image:
        if image.format != "PNG":
            raise ValueError("not a PNG: " + str(image.format))
        frames = getattr(image, "n_frames", 1)
        plays = image.info.get("loop", "none")
        durations = []
        crcs = []
        for index in range(frames):
            image.seek(index)
            # Pillow gives a frame's duration in milliseconds, as a float.
            durations.append("%g" % image.info.get("duration", -1))
            crcs.append("%08x" % zlib.crc32(image.convert("RGBA").tobytes()))
        return "frames %d\tplays %s\tsize %d %d\tdurations %s\tcrc32 %s" % (
            frames, plays, image.size[0], image.size[1], ",".join(durations),
            ",".join(crcs))


def main():
    for path in sys.argv[1:]:
        try:
            line = read(path)
        except Exception as error:  # noqa: BLE001 - reported per file
            line = "error " + str(error).replace("\n", " ")
        print(path + "\t" + line, flush=True)


main()
