#!/usr/bin/env python3
# The page in a real Chromium: a copy of the built site served on a free
# port of 127.0.0.1 opens each picture of PICTURES, a PNG drawn by
# make_sample (which the browser decodes), the same picture as a BMP
# written by embossa-render's BMP writer, and the two run-length encoded
# BMP seeds of make_fuzz_corpus, 16 x 16 with every code (which Embossa's
# own reader reads);
# before any press the canvas shows, byte for byte, what embossa-render
# --source gives for the file, and while the primary button is held at
# canvas pixel (x, y), pressed there or dragged there, what embossa-render
# writes for --light x,(height - y); once released, the picture again. Each
# file of REFUSALS, which no reader takes, shows the desktop's failure text
# in the page's status line, word for word as embossa-render prints it.
# Every request the page makes stays on the served site, and the page throws
# nothing and breaks none of its content policy. The server and the browser
# are stopped by their process ids whatever happens.
#
#   page_browser_test.py --site DIR --render EMBOSSA_RENDER --make-sample MAKE_SAMPLE
#                        --fuzz-corpus MAKE_FUZZ_CORPUS [--chromium PATH]
import argparse
import base64
import os
import shutil
import struct
import subprocess
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from page_driver import (Failed, canvas_box, mouse, open_page, page_errors,  # noqa: E402
                         sample_site, served_page, test_main, wait_for)

WIDTH, HEIGHT = 160, 120
WINDOW = (1000, 800)  # the browser's window, CSS pixels
# Drags, each a press at its first canvas pixel (from the top-left) and
# moves to the rest with the button held: inside, both corners, where the
# light sits on the picture's edges, and a move of one pixel; in a smaller
# picture, each pixel moved in to its last row and column.
DRAGS = [[(40, 30), (100, 80)], [(0, 0)], [(WIDTH - 1, HEIGHT - 1)], [(123, 45), (124, 45)]]


def bmp_with_bits(bits):
    """A maker of pic.bmp (embossa-render's 24-bit BMP) with another bit
    count in its information header."""
    def make(site):
        with open(os.path.join(site, "pic.bmp"), "rb") as f:
            data = bytearray(f.read())
        data[28:30] = struct.pack("<H", bits)
        return bytes(data)
    return make


# The seed files of make_fuzz_corpus, copied into the site.
SEED = "seed"
# The pictures the page opens: pic.png (drawn by make_sample), one made in
# the site by the command given, {render} standing for embossa-render, or
# a BMP seed of make_fuzz_corpus.
PICTURES = [
    ("pic.png", None),
    ("pic.bmp", ["{render}", "--quiet", "--source", "pic.png", "pic.bmp"]),
    ("rle8_16x16.bmp", SEED),
    ("rle4_16x16.bmp", SEED),
]
# Files no reader takes, each with its bytes (or a maker of them from the
# site) and the page's status line: the desktop's words, "embossa: FILE:
# reason".
REFUSALS = [
    ("notes.txt", lambda site: b"These are notes, not a picture.\n",
     "embossa: notes.txt: not a picture Embossa reads (tried BMP, PNG and JPEG)"),
    ("bits7.bmp", bmp_with_bits(7),
     "embossa: bits7.bmp: BMP with 7 bits per pixel not supported"),
]


def read_png_rgb(data):
    """The pixels of an 8-bit, non-interlaced RGB or RGBA PNG, as rows of
    RGB bytes top first: all that the test's own files and Chromium's
    screenshots are."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failed("not a PNG file")
    at, chunks, header = 8, [], None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks.append(body)
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise Failed(f"a PNG form this test doesn't read: depth {depth}, colour {colour}")
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(chunks))
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                near = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + near) & 255
        previous = line
        rgb = bytes(line) if channels == 3 else bytes(
            b for x in range(width) for b in line[x * 4:x * 4 + 3])
        rows.append(rgb)
    return width, height, rows


def first_difference(expected, actual):
    """None when equal, else where and how the first pixel differs."""
    if expected[:2] != actual[:2]:
        return f"size {actual[0]} x {actual[1]}, expected {expected[0]} x {expected[1]}"
    for y, (want, got) in enumerate(zip(expected[2], actual[2])):
        if want != got:
            x = next(i for i in range(len(want)) if want[i] != got[i]) // 3
            return (f"pixel ({x}, {y}) from the top-left is {tuple(got[x * 3:x * 3 + 3])}, "
                    f"expected {tuple(want[x * 3:x * 3 + 3])}")
    return None


def canvas_capture(tools, box):
    shot = tools.call("Page.captureScreenshot", format="png", clip={
        "x": box["x"], "y": box["y"], "width": box["width"], "height": box["height"],
        "scale": 1})
    return read_png_rgb(base64.b64decode(shot["data"]))


def wait_shown(tools, shown):
    wait_for(f"the canvas to show {shown}",
             lambda: tools.evaluate("document.getElementById('relief').dataset.shown") == shown)


def relief_failure(args, scratch, picture, tools, box, x, y):
    """None when the canvas, with the button held at (x, y), is what
    embossa-render writes for the light there, else what differs."""
    light = (x, round(box["height"]) - y)
    expected_file = os.path.join(scratch, f"relief-{os.path.basename(picture)}-{x}-{y}.png")
    subprocess.run([args.render, "--quiet", "--light", f"{light[0]},{light[1]}", picture,
                    expected_file], check=True)
    with open(expected_file, "rb") as f:
        expected = read_png_rgb(f.read())
    wait_shown(tools, f"relief {light[0]},{light[1]}")
    difference = first_difference(expected, canvas_capture(tools, box))
    return difference and (f"held at ({x}, {y}), not embossa-render --light "
                           f"{light[0]},{light[1]}: {difference}")


def picture_failures(args, scratch, site, origin, tools, name):
    """What differs when the page shows the picture NAME and its reliefs."""
    picture = os.path.join(site, name)
    expected_file = os.path.join(scratch, f"source-{name}.png")
    subprocess.run([args.render, "--quiet", "--source", picture, expected_file], check=True)
    with open(expected_file, "rb") as f:
        source = read_png_rgb(f.read())
    open_page(tools, origin, name, "ready")
    box = canvas_box(tools)
    width, height = source[:2]
    if (box["width"], box["height"]) != (width, height):
        raise Failed(f"{name}: the canvas's box is {box}, not {width} x {height}")

    failures = []
    wait_shown(tools, "picture")
    difference = first_difference(source, canvas_capture(tools, box))
    if difference:
        failures.append(f"{name}: before any press, the canvas is not the picture: {difference}")

    for drag in DRAGS:
        drag = [(min(x, width - 1), min(y, height - 1)) for x, y in drag]
        x, y = drag[0]
        mouse(tools, box, x, y, "mouseMoved", False)
        mouse(tools, box, x, y, "mousePressed", True)
        for x, y in drag:
            mouse(tools, box, x, y, "mouseMoved", True)
            failure = relief_failure(args, scratch, picture, tools, box, x, y)
            if failure:
                failures.append(f"{name}: {failure}")
        mouse(tools, box, x, y, "mouseReleased", False)
        wait_shown(tools, "picture")
        difference = first_difference(source, canvas_capture(tools, box))
        if difference:
            failures.append(f"{name}: released at ({x}, {y}), the canvas is not the picture: "
                            f"{difference}")
    return failures


def refusal_failures(args, site, origin, tools, name, expected):
    """What differs when the page refuses NAME: its status line, shown,
    must be expected, and embossa-render must say the same of the file."""
    failures = []
    desktop = subprocess.run([args.render, "--quiet", name, "never.png"], cwd=site,
                             capture_output=True, text=True)
    said = "".join("embossa: " + line[len("embossa-render: "):]
                   if line.startswith("embossa-render: ") else line
                   for line in desktop.stderr.splitlines(keepends=True))
    if desktop.returncode == 0 or not said.startswith(expected + "\n"):
        failures.append(f"{name}: embossa-render said {desktop.stderr!r} (status "
                        f"{desktop.returncode}), not {expected!r} first")
    open_page(tools, origin, name, "failed")
    shown = tools.evaluate("(() => { const s = document.getElementById('status');"
                           " const b = s.getBoundingClientRect();"
                           " return [s.textContent, b.width > 0 && b.height > 0"
                           " && getComputedStyle(s).visibility === 'visible']; })()")
    if shown[0] != expected:
        failures.append(f"{name}: the page says {shown[0]!r}, not {expected!r}")
    if not shown[1]:
        failures.append(f"{name}: the page's status line is not shown")
    return failures


def run(args, scratch):
    site = sample_site(args.site, scratch, args.make_sample, WIDTH, HEIGHT)
    seeds = os.path.join(scratch, "seeds")
    subprocess.run([args.fuzz_corpus, seeds], check=True, stdout=subprocess.DEVNULL)
    for name, command in PICTURES:
        if command == SEED:
            shutil.copy(os.path.join(seeds, "bmp", name), os.path.join(site, name))
        elif command:
            subprocess.run([part.format(render=args.render) for part in command], cwd=site,
                           check=True)
    for name, make, _ in REFUSALS:
        with open(os.path.join(site, name), "wb") as f:
            f.write(make(site))

    with served_page(args.chromium, scratch, site, WINDOW) as (origin, tools):
        tools.call("Network.enable")

        failures = []
        for name, _ in PICTURES:
            failures += picture_failures(args, scratch, site, origin, tools, name)
        for name, _, expected in REFUSALS:
            failures += refusal_failures(args, site, origin, tools, name, expected)

        tools.call("Runtime.evaluate", expression="1")  # collects events still on the socket
        urls = [e["params"]["request"]["url"] for e in tools.events
                if e["method"] == "Network.requestWillBeSent"]
        if not urls:
            failures.append("no request was seen")
        outside = [u for u in urls if not u.startswith(origin + "/") or "/../" in u]
        if outside:
            failures.append(f"requests outside the site: {outside}")
        failures += page_errors(tools)
        musts = ["/embossa.wasm", "/palette/blues.pal"] + ["/" + name for name, _ in PICTURES] \
            + ["/" + name for name, _, _ in REFUSALS]
        for must in musts:
            if not any(u.split("?")[0].endswith(must) for u in urls):
                failures.append(f"no request for {must} in {urls}")
        return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", required=True)
    parser.add_argument("--render", required=True)
    parser.add_argument("--make-sample", required=True)
    parser.add_argument("--fuzz-corpus", required=True)
    parser.add_argument("--chromium", default=shutil.which("chromium") or "chromium")
    args = parser.parse_args()
    args.render = os.path.abspath(args.render)
    args.make_sample = os.path.abspath(args.make_sample)
    args.fuzz_corpus = os.path.abspath(args.fuzz_corpus)
    reliefs = sum(len(drag) for drag in DRAGS)
    passed = (f"the page showed {len(PICTURES)} pictures and {reliefs} reliefs of each exactly, "
              f"and refused {len(REFUSALS)} files with the desktop's words")
    return test_main(run, args, "embossa-page-test-", passed)


if __name__ == "__main__":
    sys.exit(main())
