#!/usr/bin/env python3
"""Runs the benchmarks and prints each figure as a ratio to its peer from the same run.

    python3 bench/ratios.py [BUILD_DIR]      (default: build/bench)
"""
import json
import os
import random
import statistics
import subprocess
import sys
import time
from pathlib import Path

build = Path(sys.argv[1] if len(sys.argv) > 1 else "build/bench") / "bin"


def run(program):
    out = subprocess.run([str(build / program), "--benchmark_format=json",
                          "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true"],
                         check=True, capture_output=True, text=True).stdout
    medians = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            medians[b["run_name"]] = b["real_time"] if "real_time" in b["run_name"] else b["cpu_time"]
    return medians


core = run("corvantis_bench")
ui = run("corvantis_ui_bench")
m = {**core, **ui}


def name(prefix, *args, suffix=""):
    key = prefix + "".join("/" + str(a) for a in args) + suffix
    matches = [k for k in m if k == key or k.startswith(key + "/")]
    return m[matches[0]]


rows = []
for z in (0, 7, 20):
    rows.append((f"zoom step {z:+d}: 12 MP / 1280x960", name("BM_ZoomStep", 0, z) / name("BM_ZoomStep", 1, z), "<= 1.5"))
for z in (7, 20):
    rows.append((f"zoom step {z:+d}: 12 MP / cv::resize nearest", name("BM_ZoomStep", 0, z) / name("BM_CvResizeNearest", z), "<= 0.05"))
for z in (-10, -19):
    rows.append((f"zoom step {z:+d} / zoom step +20 (12 MP)", name("BM_ZoomStep", 0, z) / name("BM_ZoomStep", 0, 20), "<= 1"))
rows.append(("crop at +20: 12 MP / 1280x960", name("BM_CropOrFit", 0, 0) / name("BM_CropOrFit", 1, 0), "<= 1.5"))
rows.append(("fit at +20: 12 MP / 1280x960", name("BM_CropOrFit", 0, 1) / name("BM_CropOrFit", 1, 1), "<= 1.5"))
rows.append(("decode 12 MP / djpeg -rgb", m["BM_DecodeJpeg/real_time"] / m["BM_Djpeg/real_time"], "<= 1.10"))
rows.append(("intake 12 MP / imread + detectMultiScale",
             name("BM_Intake", suffix="/iterations:3/real_time") / name("BM_CvImreadDetect", suffix="/iterations:3/real_time"), "<= 0.95"))
rows.append(("slider step + repaint: 12 MP / 1280x960", name("BM_SliderStepWithRepaint", 0) / name("BM_SliderStepWithRepaint", 1), "<= 1.5"))
rows.append(("wheel step + repaint / slider step + repaint, 12 MP",
             m["BM_WheelStepWithRepaint"] / name("BM_SliderStepWithRepaint", 0), "<= 1.5"))
rows.append(("drag step + repaint: with check marks / without, 12 MP",
             name("BM_DragStepWithRepaint", 0) / name("BM_DragStepWithRepaint", 1), "<= 1.10"))
rows.append(("automatic framing 12 MP / intake of the same photo",
             m["BM_AutoFraming/real_time"] / name("BM_Intake", suffix="/iterations:3/real_time"), "<= 0.10"))
rows.append(("head separation 12 MP / intake of the same photo",
             m["BM_HeadSeparation/real_time"] / name("BM_Intake", suffix="/iterations:3/real_time"), "(part of it)"))
rows.append(("background replacement 12 MP / intake of the same photo",
             m["BM_BackgroundReplacement/real_time"] / name("BM_Intake", suffix="/iterations:3/real_time"), "<= 1.0"))
rows.append(("area reduction 12 MP to a tenth / cv::resize INTER_AREA",
             m["BM_ReduceByArea/real_time"] / m["BM_CvResizeArea/real_time"], "(no target)"))
rows.append(("person separation (one core) 12 MP / intake of the same photo",
             name("BM_PersonSeparation", 1, 1, suffix="/real_time") / name("BM_Intake", suffix="/iterations:3/real_time"), "<= 1"))
rows.append(("own wall judged 12 MP / intake of the same photo",
             m["BM_WallJudgement/real_time"] / name("BM_Intake", suffix="/iterations:3/real_time"), "<= 0.25"))
rows.append(("photo hints 12 MP / intake of the same photo",
             m["BM_PhotoHints/real_time"] / name("BM_Intake", suffix="/iterations:3/real_time"), "<= 0.20"))
# Start-up: the three programs started in turn, in a new random order each round, so that the
# machine's drift falls on all alike; medians of the whole processes' times.
startup = {p: [] for p in ("corvantis_startup_probe", "corvantis_empty_window", "corvantis_texts_window")}
startup_env = dict(os.environ)
startup_env.setdefault("QT_QPA_PLATFORM", "offscreen")
for _ in range(60):
    for program in random.sample(list(startup), len(startup)):
        begin = time.perf_counter()
        subprocess.run([str(build / program)], check=True, env=startup_env, capture_output=True)
        startup[program].append(time.perf_counter() - begin)
main_window, empty_window, texts_window = (statistics.median(startup[p]) for p in startup)
rows.append(("start-up process: main window / empty window", main_window / empty_window, "<= 1.2"))
rows.append(("start-up process: a window of only such texts / empty window", texts_window / empty_window, "(no target)"))
rows.append(("start-up process: main window / a window of only its texts", main_window / texts_window, "<= 1.1"))
rows.append(("start-up in process: main window / empty window", m["BM_StartupForm"] / m["BM_StartupEmptyWindow"], "(no target)"))

for label, ratio, target in rows:
    print(f"{label:50s} {ratio:8.3f}   target {target}")
memory = subprocess.run([str(build / "corvantis_memory_sweep")], check=True, capture_output=True, text=True).stdout
print(memory.strip(), "  target <= 16 MB")
# The batch program against a plain Python script with OpenCV (needs Debian's python3-opencv).
subprocess.run(["/usr/bin/python3", str(Path(__file__).parent / "batch_ratio.py"), str(build.parent)], check=True)
