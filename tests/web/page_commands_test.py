#!/usr/bin/env python3
# The page's commands in a real Chromium, on a copy of the built site served
# on a free port of 127.0.0.1 with a PNG drawn by make_sample:
# - keys: G turns glass mode on, with the desktop's overlay message, and a
#   drag then shows what embossa-render --glass writes, as N's normal-lit
#   mode shows what --normal-lit writes; H shows the keys
#   panel and any key takes it down; PageUp zooms in around the pointer;
# - the menu: the right button opens the HTML menu built from ui's tree,
#   and its entries change the palette and the capture format;
# - captures: Enter after a drag downloads capture100.png and
#   capture100.bmp, byte for byte what embossa-render writes for the same
#   light and settings;
# - recordings: R records the canvas with the browser's recorder and R
#   again downloads the video and the light's path, which embossa-render
#   replays;
# - touch: one finger moves the light as the primary button does, and two
#   fingers spread apart zoom in;
# - opening: the file chooser, a file dropped on the page and an image
#   pasted open pictures, and a file that is no picture is refused with the desktop's
#   words while the picture shown stays.
# The server and the browser are stopped by their process ids whatever
# happens.
#
#   page_commands_test.py --site DIR --render EMBOSSA_RENDER --make-sample MAKE_SAMPLE
#                         [--chromium PATH]
import argparse
import os
import shutil
import subprocess
import sys

import base64

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from page_browser_test import WINDOW, first_difference, read_png_rgb, wait_shown  # noqa: E402
from page_driver import (Failed, canvas_box, mouse, open_page, page_errors,  # noqa: E402
                         sample_site, served_page, test_main, wait_for)

WIDTH, HEIGHT = 160, 120


def message(tools):
    return tools.evaluate("document.getElementById('message').textContent")


def wait_message(tools, text):
    try:
        wait_for(f"the overlay to say {text!r}", lambda: message(tools) == text)
    except Failed as failed:
        raise Failed(f"{failed}; it says {message(tools)!r}") from None


def key(tools, name, code=None, text=None):
    """A key pressed and released, as a keyboard sends it."""
    params = {"key": name, "code": code or name}
    if text:
        params["text"] = text
    tools.call("Input.dispatchKeyEvent", type="keyDown", **params)
    tools.call("Input.dispatchKeyEvent", type="keyUp", key=name, code=code or name)


def canvas_pixels(tools):
    """The canvas's own pixels, as read_png_rgb gives a file's: the overlay
    message drawn over it is left out."""
    width, height, data = tools.evaluate(
        "(() => { const c = document.getElementById('relief');"
        " const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;"
        " let s = ''; for (let i = 0; i < d.length; i += 4)"
        " s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);"
        " return [c.width, c.height, btoa(s)]; })()")
    rgb = base64.b64decode(data)
    return width, height, [rgb[y * width * 3:(y + 1) * width * 3] for y in range(height)]


def render(args, scratch, options, output):
    path = os.path.join(scratch, output)
    subprocess.run([args.render, "--quiet", *options, os.path.join(scratch, "site", "pic.png"),
                    path], check=True)
    with open(path, "rb") as f:
        return f.read()


def press_at(tools, box, x, y):
    mouse(tools, box, x, y, "mouseMoved", False)
    mouse(tools, box, x, y, "mousePressed", True)


def drag_failure(args, scratch, tools, box, x, y, options, what):
    """Presses at (x, y) and compares the canvas with embossa-render's
    relief for the light there and options; the button stays held."""
    press_at(tools, box, x, y)
    light = f"{x},{HEIGHT - y}"
    expected = read_png_rgb(render(args, scratch, ["--light", light, *options],
                                   f"{what}.png"))
    wait_shown(tools, f"relief {light}")
    difference = first_difference(expected, canvas_pixels(tools))
    return difference and f"{what}: not embossa-render {' '.join(options)}: {difference}"


def release(tools, box, x, y):
    mouse(tools, box, x, y, "mouseReleased", False)
    wait_shown(tools, "picture")


def choose(tools, box, labels):
    """Opens the menu with the right button and clicks through labels
    (submenus, then the entry), each at its place on the screen."""
    x, y = box["x"] + 10, box["y"] + 10
    tools.call("Input.dispatchMouseEvent", type="mousePressed", x=x, y=y, button="right",
               buttons=2, clickCount=1)
    tools.call("Input.dispatchMouseEvent", type="mouseReleased", x=x, y=y, button="right",
               buttons=0, clickCount=1)
    for label in labels:
        at = wait_for(f"the menu entry {label!r}", lambda: tools.evaluate(
            "(() => { const b = [...document.querySelectorAll('#menu button')].find("
            f"e => e.textContent === {label!r} && e.offsetParent);"
            " if (!b) return null; const r = b.getBoundingClientRect();"
            " return [r.x + r.width / 2, r.y + r.height / 2]; })()"))
        for kind, buttons in (("mousePressed", 1), ("mouseReleased", 0)):
            tools.call("Input.dispatchMouseEvent", type=kind, x=at[0], y=at[1], button="left",
                       buttons=buttons, clickCount=1)


def keys_and_menu_failures(args, scratch, tools, box):
    failures = []
    key(tools, "g", "KeyG", "g")
    wait_message(tools, "Glassy mode ON")
    failure = drag_failure(args, scratch, tools, box, 50, 40, ["--glass"], "glass")
    release(tools, box, 50, 40)
    if failure:
        failures.append(failure)

    choose(tools, box, ["Cycle Palette"])
    failure = drag_failure(args, scratch, tools, box, 90, 70, ["--glass", "--palette", "1"],
                           "menu palette")
    release(tools, box, 90, 70)
    if failure:
        failures.append(failure)

    key(tools, "n", "KeyN", "n")
    wait_message(tools, "Normal-lit mode ON")
    failure = drag_failure(args, scratch, tools, box, 60, 50,
                           ["--glass", "--palette", "1", "--normal-lit"], "normal-lit")
    release(tools, box, 60, 50)
    if failure:
        failures.append(failure)
    key(tools, "n", "KeyN", "n")
    wait_message(tools, "Normal-lit mode OFF")

    key(tools, "h", "KeyH", "h")
    lines = wait_for("the keys panel", lambda: tools.evaluate(
        "!document.getElementById('panel').hidden &&"
        " document.querySelectorAll('#panel tr').length"))
    if lines < 10:
        failures.append(f"the keys panel lists {lines} lines")
    key(tools, "x", "KeyX", "x")
    wait_for("the keys panel to go", lambda: tools.evaluate(
        "document.getElementById('panel').hidden"))

    mouse(tools, box, 40, 30, "mouseMoved", False)
    key(tools, "PageUp")
    wait_message(tools, "Zoom 2:1")
    key(tools, "Home")
    wait_message(tools, "Zoom 1:1")
    return failures


def downloaded(folder, name):
    path = os.path.join(folder, name)

    def done():
        names = os.listdir(folder)
        return name in names and not any(n.endswith(".crdownload") for n in names)
    wait_for(f"the download of {name}", done)
    with open(path, "rb") as f:
        return f.read()


def capture_failures(args, scratch, tools, box, downloads):
    failures = []
    for label, name in (("Change to PNG", "capture100.png"), ("Change to BMP", "capture100.bmp")):
        choose(tools, box, ["Output Format", label])
        press_at(tools, box, 70, 50)
        light = f"70,{HEIGHT - 50}"
        wait_shown(tools, f"relief {light}")
        release(tools, box, 70, 50)
        key(tools, "Enter", "Enter", "\r")
        wait_message(tools, f"Image Captured as {name}")
        got = downloaded(downloads, name)
        want = render(args, scratch, ["--light", light, "--glass", "--palette", "1"],
                      "desktop-" + name)
        if got != want:
            failures.append(f"{name}: the download ({len(got)} bytes) is not what embossa-render"
                            f" writes ({len(want)} bytes)")
    return failures


def recording_failures(args, scratch, tools, box, downloads):
    """R records the canvas with the browser's recorder while the light
    moves; R again downloads the video and the light's path, which
    embossa-render replays."""
    failures = []
    key(tools, "r", "KeyR", "r")
    wait_message(tools, "Recording started")
    press_at(tools, box, 20, 20)
    for step in range(1, 25):
        mouse(tools, box, 20 + step * 4, 20 + step * 2, "mouseMoved", True)
        wait_shown(tools, f"relief {20 + step * 4},{HEIGHT - 20 - step * 2}")
    mark = tools.evaluate("document.getElementById('mark').textContent")
    if not mark.startswith("0:0"):
        failures.append(f"the recording's mark says {mark!r}")
    release(tools, box, 116, 68)
    key(tools, "r", "KeyR", "r")
    said = wait_for("the recording to be saved", lambda: message(tools).startswith(
        "Recording saved as capture100.") and message(tools))
    video = said.split()[3]
    data = downloaded(downloads, video)
    kinds = {".mp4": data[4:8] == b"ftyp", ".webm": data[:4] == b"\x1a\x45\xdf\xa3"}
    if not kinds.get(os.path.splitext(video)[1]):
        failures.append(f"{video}: {len(data)} bytes that are no such video")
    downloaded(downloads, "capture100.path")
    replay = subprocess.run([args.render, "--quiet", "--path",
                             os.path.join(downloads, "capture100.path"),
                             os.path.join(scratch, "site", "pic.png"),
                             os.path.join(scratch, "replay.webp")], capture_output=True, text=True)
    if replay.returncode != 0:
        failures.append(f"embossa-render can't replay capture100.path: {replay.stderr}")
    return failures


def opening_failures(args, scratch, tools, box):
    """The file chooser opens a JPEG the browser decodes, and a file
    dropped on the page opens as well; a file that is no picture keeps the
    picture shown and says why, as the desktop does."""
    failures = []
    site = os.path.join(scratch, "site")
    jpeg = os.path.join(scratch, "chosen.jpg")
    subprocess.run([args.make_sample, "200", "100", jpeg], check=True)
    document = tools.call("DOM.getDocument")["root"]["nodeId"]
    chooser = tools.call("DOM.querySelector", nodeId=document, selector="#chooser")["nodeId"]
    tools.call("DOM.setFileInputFiles", nodeId=chooser, files=[jpeg])
    wait_for("the chosen picture", lambda: tools.evaluate("document.title") ==
             "chosen.jpg - Embossa")
    size = tools.evaluate("[page.canvas.width, page.canvas.height]")
    if size != [200, 100]:
        failures.append(f"chosen.jpg: the canvas is {size}, not 200 x 100")

    def drop(path):
        at = {"x": box["x"] + 20, "y": box["y"] + 20}
        data = {"items": [], "files": [path], "dragOperationsMask": 1}
        for kind in ("dragEnter", "dragOver", "drop"):
            tools.call("Input.dispatchDragEvent", type=kind, data=data, **at)
    drop(os.path.join(site, "pic.png"))
    wait_for("the dropped picture", lambda: tools.evaluate("document.title") ==
             "pic.png - Embossa")
    # An image pasted: the clipboard's file, as a browser hands it to the
    # page's paste event.
    tools.evaluate("(async () => { const bytes = await (await fetch('pic.png')).arrayBuffer();"
                   " const data = new DataTransfer();"
                   " data.items.add(new File([bytes], 'pasted.png', {type: 'image/png'}));"
                   " document.dispatchEvent(new ClipboardEvent('paste', {clipboardData: data}));"
                   " })()")
    wait_for("the pasted picture", lambda: tools.evaluate("document.title") ==
             "pasted.png - Embossa")
    notes = os.path.join(scratch, "notes.txt")
    with open(notes, "w") as f:
        f.write("not a picture\n")
    drop(notes)
    expected = "embossa: notes.txt: not a picture Embossa reads (tried BMP, PNG and JPEG)"
    wait_for("the refusal", lambda: tools.evaluate(
        "document.getElementById('status').textContent") == expected)
    if tools.evaluate("document.title") != "pasted.png - Embossa":
        failures.append("a refused drop took the picture's place")
    return failures


def touch(tools, kind, points):
    tools.call("Input.dispatchTouchEvent", type=kind, touchPoints=[
        {"x": x, "y": y, "id": i} for i, (x, y) in enumerate(points)])


def touch_failures(args, scratch, tools, box):
    failures = []
    x, y = 30, 90
    at = (box["x"] + x + 0.5, box["y"] + y + 0.5)
    touch(tools, "touchStart", [at])
    light = f"{x},{HEIGHT - y}"
    expected = read_png_rgb(render(args, scratch, ["--light", light, "--glass", "--palette", "1"],
                                   "touch.png"))
    wait_shown(tools, f"relief {light}")
    difference = first_difference(expected, canvas_pixels(tools))
    if difference:
        failures.append(f"a finger at ({x}, {y}) is not the light there: {difference}")
    touch(tools, "touchEnd", [])
    wait_shown(tools, "picture")

    middle = (box["x"] + box["width"] / 2, box["y"] + box["height"] / 2)
    apart = [(middle[0] - 10, middle[1]), (middle[0] + 10, middle[1])]
    touch(tools, "touchStart", apart)
    for spread in (15, 20, 26, 32):
        touch(tools, "touchMove", [(middle[0] - spread, middle[1]),
                                   (middle[0] + spread, middle[1])])
    wait_message(tools, "Zoom 2:1")
    touch(tools, "touchEnd", [])
    if tools.evaluate("document.getElementById('relief').dataset.shown") != "picture":
        failures.append("two fingers moved the light")
    return failures


def run(args, scratch):
    site = sample_site(args.site, scratch, args.make_sample, WIDTH, HEIGHT)
    downloads = os.path.join(scratch, "downloads")
    os.mkdir(downloads)
    with served_page(args.chromium, scratch, site, WINDOW) as (origin, tools):
        tools.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=downloads)
        open_page(tools, origin, "pic.png", "ready")
        box = canvas_box(tools)
        if (box["width"], box["height"]) != (WIDTH, HEIGHT):
            raise Failed(f"the canvas's box is {box}, not {WIDTH} x {HEIGHT}")
        failures = keys_and_menu_failures(args, scratch, tools, box)
        failures += capture_failures(args, scratch, tools, box, downloads)
        failures += recording_failures(args, scratch, tools, box, downloads)
        failures += touch_failures(args, scratch, tools, box)
        failures += opening_failures(args, scratch, tools, box)
        return failures + page_errors(tools)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", required=True)
    parser.add_argument("--render", required=True)
    parser.add_argument("--make-sample", required=True)
    parser.add_argument("--chromium", default=shutil.which("chromium") or "chromium")
    args = parser.parse_args()
    args.render = os.path.abspath(args.render)
    args.make_sample = os.path.abspath(args.make_sample)
    return test_main(run, args, "embossa-page-commands-",
                     "keys, the menu, PNG and BMP captures, a recording, touch, the file chooser,"
                     " drops and pastes work in the page as on the desktop")


if __name__ == "__main__":
    sys.exit(main())
