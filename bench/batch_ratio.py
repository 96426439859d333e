#!/usr/bin/python3
"""Throughput of corvantis-batch on 40 portraits of 12 megapixels, as ratios in one run.

    /usr/bin/python3 bench/batch_ratio.py [BUILD_DIR]      (default: build/bench, else build/release)

The peer is a plain single-process Python script doing the same work with OpenCV: cv2.imread,
detectMultiScale with the program's cascade and parameters (scale 1.1, 2 neighbours, Canny
pruning, 20 x 20), cv2.resize to 200 x 280 and cv2.imencode in the same quality search (100, 98,
... until the JPEG fits in 30720 bytes), written with a nine-digit code. The portraits are made at
run time from the labelled portraits in ../shared/fixtures/portraits when they are there, else
from the public-domain fixtures, in a temporary folder; nothing is kept. Each figure is the median
of three rounds, the programs taking turns. Needs Debian's python3-opencv (installed when run as
root and missing).
"""
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

try:
    import cv2
except ImportError:
    if os.geteuid() != 0:
        sys.exit("batch_ratio.py needs python3-opencv: apt-get install python3-opencv")
    subprocess.run(["apt-get", "install", "-y", "python3-opencv"], check=True,
                   stdout=subprocess.DEVNULL)
    os.execv(sys.executable, [sys.executable] + sys.argv)

ROOT = Path(__file__).resolve().parent.parent
PHOTOS = 40
MEGAPIXELS = 12e6
LIMIT = 30720


def find_build():
    if len(sys.argv) > 1:
        return Path(sys.argv[1]) / "bin"
    for name in ("build/bench", "build/release"):
        if (ROOT / name / "bin" / "corvantis-batch").exists():
            return ROOT / name / "bin"
    sys.exit("corvantis-batch not built (cmake --preset bench && cmake --build --preset bench)")


def sources():
    labelled = ROOT.parent.parent / "shared" / "fixtures" / "portraits"
    for candidate in (Path("/work/shared/fixtures/portraits"), labelled):
        files = sorted(candidate.glob("*.jpg")) if candidate.is_dir() else []
        if files:
            return files
    return sorted((ROOT / "tests" / "fixtures").glob("*.jpg"))


def make_portraits(folder):
    files = sources()
    for i in range(PHOTOS):
        image = cv2.imread(str(files[i % len(files)]))
        h, w = image.shape[:2]
        # A source used again is made a little larger each time: the batch saves a repeat once.
        scale = (MEGAPIXELS / (w * h)) ** 0.5 * (1 + 0.002 * (i // len(files)))
        size = (round(w * scale), round(h * scale))
        big = cv2.resize(image, size, interpolation=cv2.INTER_CUBIC)
        cv2.imwrite(str(folder / f"portrait{i:02d}.jpg"), big, [cv2.IMWRITE_JPEG_QUALITY, 92])


def peer(inputs, out, cascade_file):
    """The same work, one photo after the other, in one Python process."""
    cascade = cv2.CascadeClassifier(str(cascade_file))
    rng = random.Random()
    for path in sorted(inputs.glob("*.jpg")):
        image = cv2.imread(str(path))
        grey = cv2.cvtColor(image, cv2.COLOR_BGR2GRAY)
        faces = cascade.detectMultiScale(grey, 1.1, 2, cv2.CASCADE_DO_CANNY_PRUNING, (20, 20))
        if len(faces) == 0:
            continue
        x, y, w, h = max(faces, key=lambda f: f[2] * f[3])
        # The head about 1.5 face widths wide, 120 of the 200 pixels, its top 40 down.
        scale = 120 / (1.5 * w)
        left = x + w / 2 - 100 / scale
        top = y - 0.45 * h - 40 / scale
        x0, y0 = max(0, int(left)), max(0, int(top))
        x1 = min(image.shape[1], int(left + 200 / scale))
        y1 = min(image.shape[0], int(top + 280 / scale))
        result = cv2.resize(image[y0:y1, x0:x1], (200, 280), interpolation=cv2.INTER_NEAREST)
        for quality in range(100, 0, -2):
            ok, jpeg = cv2.imencode(".jpg", result, [cv2.IMWRITE_JPEG_QUALITY, quality])
            if len(jpeg) <= LIMIT:
                break
        code = f"{rng.randint(1, 99999999)}".ljust(8, "0") + "0"
        (out / (path.stem + "_peer.jpg")).write_bytes(jpeg.tobytes() + code.encode())


def timed(command):
    """Wall seconds and peak resident megabytes of one run of a command."""
    start = time.perf_counter()
    run = subprocess.run(["/usr/bin/time", "-v"] + command, capture_output=True, text=True)
    seconds = time.perf_counter() - start
    if run.returncode not in (0, 1):
        sys.exit(f"{command[0]} failed ({run.returncode}): {run.stderr}")
    peak = re.search(r"Maximum resident set size \(kbytes\): (\d+)", run.stderr)
    return seconds, int(peak.group(1)) / 1024 if peak else float("nan")


def main():
    build = find_build()
    program = build / "corvantis-batch"
    cascade = build / "haarcascade_frontalface_alt.xml"
    if not Path("/usr/bin/time").exists():
        sys.exit("/usr/bin/time is needed (Debian package time)")
    work = Path(tempfile.mkdtemp(prefix="corvantis-batch-bench-"))
    try:
        inputs = work / "portraits"
        inputs.mkdir()
        make_portraits(inputs)
        figures = {"peer": [], "batch": [], "batch1": [], "blue": []}
        peaks = {"batch": [], "batch1": [], "blue": []}
        saved = 0
        for _ in range(3):
            out = work / "peer"
            shutil.rmtree(out, ignore_errors=True)
            out.mkdir()
            start = time.perf_counter()
            peer(inputs, out, cascade)
            figures["peer"].append(time.perf_counter() - start)
            for key, extra in (("batch", []), ("batch1", ["--jobs", "1"]),
                               ("blue", ["--background", "blue"])):
                out = work / key
                shutil.rmtree(out, ignore_errors=True)
                seconds, peak = timed([str(program), "--quiet", *extra, "--out", str(out), str(inputs)])
                figures[key].append(seconds)
                peaks[key].append(peak)
                if key == "batch":
                    saved = len(list(out.glob("*_报名照.jpg")))
        m = {k: statistics.median(v) for k, v in figures.items()}
        cores = os.cpu_count()
        print(f"batch of {PHOTOS} portraits of 12 MP ({saved} saved; peer {m['peer']:.1f} s), {cores} cores")
        print(f"{'batch, default jobs / Python + OpenCV, one process':50s} {m['batch'] / m['peer']:8.3f}   "
              f"target <= 0.35 on 4 or more cores")
        print(f"{'batch --jobs 1 / Python + OpenCV, one process':50s} {m['batch1'] / m['peer']:8.3f}   target <= 1.0")
        print(f"{'peak resident, batch at default jobs':50s} {max(peaks['batch']):8.0f} MB   target <= 3072 MB")
        print(f"{'peak resident, batch --jobs 1':50s} {max(peaks['batch1']):8.0f} MB")
        print(f"{'batch --background blue / the same batch without':50s} {m['blue'] / m['batch']:8.3f}   target <= 2.0")
        print(f"{'peak resident, batch --background blue':50s} {max(peaks['blue']):8.0f} MB   target <= 3072 MB")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
