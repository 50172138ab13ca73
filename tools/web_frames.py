#!/usr/bin/env python3
# The page's speed in a headless Chromium, for tools/web-frames.sh: a copy of
# the built site, with a 1920 x 1080 sample picture drawn by make_sample,
# served on a free port of 127.0.0.1; the page opened LOADS times, the first
# in a fresh profile, each timed from navigation start to the page's
# data-ready; then the primary button pressed on the canvas and the pointer
# moved round a circle, one move at least every animation frame, for
# SECONDS. Prints the frames the page drew per 60 animation frames (counted
# by a script injected before the page's own), the time to the first
# picture and the bytes the page loads. The server and the browser are
# stopped by their process ids whatever happens.
#
# Chromium draws through SwiftShader's GL, as the page's test has it, or
# with --software composites without GL, as a browser without a usable GPU
# does.
#
#   web_frames.py --site DIR --make-sample MAKE_SAMPLE [--chromium PATH]
#                 [--seconds N] [--loads N] [--software] [--profile OUT.cpuprofile]
import argparse
import gzip
import json
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from page_driver import (Failed, canvas_box, mouse, open_page, sample_site, served_page,
                         wait_for)

WIDTH, HEIGHT = 1920, 1080
PICTURE = "pic.png"
# Room for the page's bar above the canvas and for the title bar the
# desktop's fit leaves room for, so that the picture opens at 1:1.
WINDOW = (WIDTH + 80, HEIGHT + 240)
# What a visitor's browser fetches before the first picture, besides the
# picture and the palette file.
PAGE_FILES = ["index.html", "page.css", "page.js", "embossa.js", "embossa.wasm"]
# Moves are sent at least this often, faster than the animation frames, so
# that every frame has a new light to draw.
MOVE_SECONDS = 1 / 120
RADIUS = 300  # pixels: the circle the pointer goes round the canvas's middle
MOVES_PER_TURN = 240

# Runs in every document before the page's scripts: counts animation
# frames, and keeps the time the page sets data-ready on its body.
COUNTERS = """
(() => {
  const counters = {animationFrames: 0, ready: null};
  window.webFrames = counters;
  const tick = () => {
    counters.animationFrames += 1;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  new MutationObserver((records, observer) => {
    if (document.body && document.body.dataset.ready) {
      counters.ready = performance.now();
      observer.disconnect();
    }
  }).observe(document, {subtree: true, attributes: true, attributeFilter: ['data-ready']});
})();
"""


def page_weight(site):
    """Each page file's bytes, and gzip's."""
    weights = []
    for name in PAGE_FILES:
        with open(os.path.join(site, name), "rb") as f:
            data = f.read()
        weights.append((name, len(data), len(gzip.compress(data, 9))))
    return weights


def first_picture_ms(tools, origin):
    """Milliseconds from navigation start to data-ready for one load."""
    tools.call("Page.navigate", url="about:blank")
    wait_for("about:blank", lambda: tools.evaluate("location.href") == "about:blank")
    open_page(tools, origin, PICTURE, "ready")
    return wait_for("the time of data-ready", lambda: tools.evaluate("webFrames.ready"))


def counters(tools):
    return tools.evaluate("[webFrames.animationFrames, page.framesDrawn, performance.now()]")


def drag(tools, box, seconds):
    """Holds the primary button and moves round the circle for seconds;
    returns animation frames, frames drawn, milliseconds and moves sent."""
    centre = (WIDTH // 2, HEIGHT // 2)

    def at(step):
        angle = 2 * math.pi * step / MOVES_PER_TURN
        return (round(centre[0] + RADIUS * math.cos(angle)),
                round(centre[1] + RADIUS * math.sin(angle)))
    mouse(tools, box, *at(0), "mouseMoved", False)
    mouse(tools, box, *at(0), "mousePressed", True)
    before = counters(tools)
    end = time.monotonic() + seconds
    moves = 0
    while time.monotonic() < end:
        sent = time.monotonic()
        moves += 1
        mouse(tools, box, *at(moves), "mouseMoved", True)
        wait = MOVE_SECONDS - (time.monotonic() - sent)
        if wait > 0:
            time.sleep(wait)
    after = counters(tools)
    mouse(tools, box, *at(moves), "mouseReleased", False)
    return after[0] - before[0], after[1] - before[1], after[2] - before[2], moves


def hottest(profile, count=12):
    """The functions with the most samples of a DevTools CPU profile."""
    nodes = {n["id"]: n for n in profile["nodes"]}
    totals = {}
    for sample, delta in zip(profile["samples"], profile["timeDeltas"]):
        frame = nodes[sample]["callFrame"]
        name = frame["functionName"] or "(anonymous)"
        where = os.path.basename(frame["url"]) if frame["url"] else ""
        key = f"{name} {where}".strip()
        totals[key] = totals.get(key, 0) + delta
    whole = sum(totals.values()) or 1
    return [(key, 100 * us / whole) for key, us in
            sorted(totals.items(), key=lambda item: -item[1])[:count]]


def measure(args, scratch, site, tools, origin):
    tools.call("Page.addScriptToEvaluateOnNewDocument", source=COUNTERS)
    loads = [first_picture_ms(tools, origin) for _ in range(args.loads)]
    box = canvas_box(tools)
    ratio = tools.evaluate("devicePixelRatio")
    if (box["width"], box["height"], ratio) != (WIDTH, HEIGHT, 1):
        raise Failed(f"the canvas's box is {box} at {ratio} device pixels a CSS pixel, "
                     f"not {WIDTH} x {HEIGHT} at 1")
    if args.profile:
        tools.call("Profiler.enable")
        tools.call("Profiler.start")
    frames, drawn, ms, moves = drag(tools, box, args.seconds)
    if args.profile:
        profile = tools.call("Profiler.stop")["profile"]
        with open(args.profile, "w") as f:
            json.dump(profile, f)
    if frames <= 0:
        raise Failed("no animation frame ran while the button was held")

    drawing = "software compositing" if args.software else "SwiftShader's GL"
    print(f"Page at {WIDTH} x {HEIGHT}, one device pixel a picture pixel, through {drawing}, "
          f"dragged for {ms / 1000:.1f} s ({moves} moves):")
    # The browser runs animation frames only as fast as it can draw them,
    # so the frames drawn a second tell how near the display's rate it is.
    print(f"  frames drawn per 60 animation frames: {60 * drawn / frames:.1f} "
          f"({drawn} of {frames})")
    print(f"  animation frames a second: {1000 * frames / ms:.1f}; frames drawn a second: "
          f"{1000 * drawn / ms:.1f}")
    rest = f", later loads {statistics.median(loads[1:]):.0f} ms (median of {len(loads) - 1})" \
        if len(loads) > 1 else ""
    print(f"  time to the first picture: {loads[0]:.0f} ms in a fresh profile{rest}")
    weights = page_weight(site)
    print(f"  page weight: {sum(w[1] for w in weights)} bytes "
          f"({sum(w[2] for w in weights)} gzipped)")
    for name, raw, packed in weights:
        print(f"    {name:<14} {raw:>9} bytes  {packed:>8} gzipped")
    if args.profile:
        print(f"  profile of the drag in {args.profile}; most samples:")
        for key, share in hottest(profile):
            print(f"    {share:5.1f} %  {key}")


def run(args, scratch):
    site = sample_site(args.site, scratch, args.make_sample, WIDTH, HEIGHT, PICTURE)
    with served_page(args.chromium, scratch, site, WINDOW, args.software) as (origin, tools):
        measure(args, scratch, site, tools, origin)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", required=True)
    parser.add_argument("--make-sample", required=True)
    parser.add_argument("--chromium", default=shutil.which("chromium") or "chromium")
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--loads", type=int, default=5)
    parser.add_argument("--software", action="store_true")
    parser.add_argument("--profile")
    args = parser.parse_args()
    if args.seconds <= 0 or args.loads < 1:
        parser.error("--seconds must be above 0 and --loads at least 1")
    args.make_sample = os.path.abspath(args.make_sample)
    scratch = tempfile.mkdtemp(prefix="embossa-web-frames-")
    try:
        run(args, scratch)
    except (Failed, subprocess.CalledProcessError, OSError) as error:
        print(f"web-frames: {error} (the scratch folder {scratch} is kept, with the logs)",
              file=sys.stderr)
        return 1
    shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
