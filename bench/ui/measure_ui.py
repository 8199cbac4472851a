#!/usr/bin/python3
"""Start-up, memory and Calculate latency of the programs, each beside the baseline window.

Runs on an X display (scripts/measure-ui starts Xvfb). For each program:
- start-up: from starting the process to its main window being mapped;
- peak resident memory (VmHWM) after one Calculate; the baseline gets no Calculate;
- Calculate latency: from the click on Calculate (XTest) to the first repaint of the results
  box seen by the X server (DAMAGE), in a fresh process each time.
Every figure is the median over ROUNDS; each round runs every program once.

usage: measure_ui.py ROUNDS BASELINE_WINDOW WIDGETS_WINDOW PROGRAM...   (one program per edition)
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

from Xlib import X, display
from Xlib.ext import damage, xtest

MENU_BAR = 17  # pixels above the client area at the chosen font size
CALCULATE = (136 + 32, 232 + 8)  # middle of the Calculate button, client coordinates
RESULTS_BOX = (176, 16, 185, 209)  # left, top, width, height, client coordinates


class Screen:
    def __init__(self):
        self.display = display.Display()
        self.root = self.display.screen().root
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.display.damage_query_version()  # the extension answers nothing before this
        self.display.sync()

    def next_event(self, deadline):
        while time.monotonic() < deadline:
            if self.display.pending_events():
                return self.display.next_event()
            time.sleep(0.0005)
        raise TimeoutError("no X event in time")

    def start_and_wait_for_window(self, program, folder):
        """Starts `program`; returns (process, window, seconds until its main window mapped)."""
        started = time.monotonic()
        process = subprocess.Popen([program], cwd=folder, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        deadline = started + 20
        while True:
            event = self.next_event(deadline)
            if event.type == X.MapNotify:
                geometry = event.window.get_geometry()
                if geometry.width >= 300:
                    return process, event.window, time.monotonic() - started

    def click(self, window, x, y):
        origin = window.translate_coords(self.root, 0, 0)
        xtest.fake_input(self.display, X.MotionNotify, x=x - origin.x, y=y - origin.y)
        xtest.fake_input(self.display, X.ButtonPress, 1)
        xtest.fake_input(self.display, X.ButtonRelease, 1)
        self.display.sync()


def stop(process):
    process.terminate()
    process.wait(timeout=10)


def peak_rss_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise RuntimeError("no VmHWM")


def intersects(area, box):
    left, top, width, height = box
    return (area.x < left + width and left < area.x + area.width
            and area.y < top + height and top < area.y + area.height)


def calculate_latency(screen, window):
    """Clicks Calculate; returns seconds until the results box is repainted."""
    box = (RESULTS_BOX[0], RESULTS_BOX[1] + MENU_BAR, RESULTS_BOX[2], RESULTS_BOX[3])
    watch = window.damage_create(damage.DamageReportRawRectangles)
    screen.display.sync()
    time.sleep(0.3)  # let start-up paints settle
    while screen.display.pending_events():
        screen.display.next_event()
    clicked = time.monotonic()
    screen.click(window, CALCULATE[0], CALCULATE[1] + MENU_BAR)
    deadline = clicked + 5
    while True:
        event = screen.next_event(deadline)
        if event.type == screen.display.extension_event.DamageNotify and intersects(event.area, box):
            latency = time.monotonic() - clicked
            screen.display.damage_destroy(watch)
            return latency


def measure(screen, programs, runs):
    """Runs each of `programs` (name, path, calculates) once per round, `runs` rounds, so that
    a slow spell of the machine hits all of them alike. Returns medians by name."""
    samples = {name: {"startup": [], "latency": [], "peak": []} for name, _, _ in programs}
    with tempfile.TemporaryDirectory() as folder:
        for _ in range(runs):
            for name, program, calculates in programs:
                process, window, startup = screen.start_and_wait_for_window(program, folder)
                samples[name]["startup"].append(startup * 1000)
                if calculates:
                    samples[name]["latency"].append(calculate_latency(screen, window) * 1000)
                time.sleep(0.5)
                samples[name]["peak"].append(peak_rss_kib(process.pid) / 1024)
                stop(process)
    return {name: {key: statistics.median(values) if values else None
                   for key, values in sample.items()}
            for name, sample in samples.items()}


def main():
    # measure_ui.py ROUNDS BASELINE WIDGETS PROGRAM...: one program for each edition.
    if len(sys.argv) < 5:
        sys.exit("usage: measure_ui.py ROUNDS BASELINE_WINDOW WIDGETS_WINDOW PROGRAM...")
    runs = int(sys.argv[1])
    baseline, widgets = sys.argv[2:4]
    programs = [("baseline window", baseline, False), ("widgets window", widgets, False)]
    programs += [(os.path.basename(program), program, True) for program in sys.argv[4:]]
    result = measure(Screen(), programs, runs)
    base = result["baseline window"]

    print(f"{runs} rounds, medians; ratios to the baseline window")
    print("| program | start to window shown | ratio | peak RSS after one Calculate | ratio |"
          " Calculate click to results painted |")
    print("|---|---|---|---|---|---|")
    for name, _, _ in programs:
        row = result[name]
        latency = "—" if row["latency"] is None else f"{row['latency']:.1f} ms"
        print(f"| {name} | {row['startup']:.1f} ms | {row['startup'] / base['startup']:.2f}"
              f" | {row['peak']:.1f} MiB | {row['peak'] / base['peak']:.2f} | {latency} |")


if __name__ == "__main__":
    main()
