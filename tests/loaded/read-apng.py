# Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
# read-apng.py OUT APNG...: reads each animated PNG with Pillow, a reader
# of its own, frame by frame, composited as the file says. For the i-th
# file (from 0) it writes OUT/i/N.rgba, the N-th frame (from 1) as raw
# red, green, blue, alpha bytes, and prints one line for the file,
#   FILE<TAB>frames N<TAB>plays P<TAB>size W H<TAB>durations D1,D2,...
# or FILE<TAB>error WHY when Pillow cannot read it.
import os
import sys

from PIL import Image


def read(path, folder):
    with Image.open(path) as image:
        if image.format != "PNG":
            raise ValueError("not a PNG: " + str(image.format))
        frames = getattr(image, "n_frames", 1)
        plays = image.info.get("loop", "none")
        durations = []
        for index in range(frames):
            image.seek(index)
            # Pillow gives a frame's duration in milliseconds, as a float.
            durations.append("%g" % image.info.get("duration", -1))
            canvas = image.convert("RGBA")
            with open(os.path.join(folder, "%d.rgba" % (index + 1)), "wb") as out:
                out.write(canvas.tobytes())
        return "frames %d\tplays %s\tsize %d %d\tdurations %s" % (
            frames, plays, image.size[0], image.size[1], ",".join(durations))


def main():
    out = sys.argv[1]
    for number, path in enumerate(sys.argv[2:]):
        folder = os.path.join(out, str(number))
        os.makedirs(folder, exist_ok=True)
        try:
            line = read(path, folder)
        except Exception as error:  # noqa: BLE001 - reported per file
            line = "error " + str(error).replace("\n", " ")
        print(path + "\t" + line, flush=True)


main()
