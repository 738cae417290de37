#!/usr/bin/env python3
"""page_test.py PAGE IMAGE_STATS [SHOTS_DIR]: plays KeslGame's web page (KeslGame.html, opened
as a file URL) in headless Chromium through the DevTools protocol, as real_game_test.sh plays
the desktop game under Xvfb: screenshots of the canvas a few seconds apart, a left drag of a
disc with dispatched mouse events, a held right button and a smaller frame. The screenshots are read by
image_stats (converted to PPM by ImageMagick). Prints "N passed, N failed".
"""

import base64
import json
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))
import devtools  # noqa: E402

passed = failed = 0


def check(description, condition):
    global passed, failed
    if condition:
        passed += 1
    else:
        failed += 1
        print(f"FAILED: {description}")


class GAME_PAGE:
    def __init__(self, browser, stats, shots):
        self.browser, self.stats, self.shots = browser, stats, shots
        self.box = json.loads(browser.evaluate(
            "JSON.stringify(document.querySelector('#canvas').getBoundingClientRect())"))

    def shoot(self, name):
        """A screenshot of the canvas alone, as PNG and PPM."""
        box = self.box
        shot = self.browser.command_result("Page.captureScreenshot", format="png", clip={
            "x": box["x"], "y": box["y"], "width": box["width"], "height": box["height"], "scale": 1})
        png = self.shots / f"{name}.png"
        png.write_bytes(base64.b64decode(shot["data"]))
        subprocess.run(["convert", str(png), str(self.shots / f"{name}.ppm")], check=True)

    def stat(self, name, key, *rect):
        """One figure of image_stats for the screenshot NAME (within X Y W H if given)."""
        out = subprocess.run([self.stats, str(self.shots / f"{name}.ppm")] + [str(v) for v in rect],
                             stdout=subprocess.PIPE, check=True).stdout.decode()
        for line in out.splitlines():
            words = line.split()
            if words[0] == key:
                return [int(float(w)) for w in words[1:]] if key == "inside" else int(float(words[1]))
        raise KeyError(key)

    def mouse(self, kind, x, y, button="none", buttons=0):
        """A mouse event at canvas pixel (x, y) from the top left."""
        self.browser.command_result("Input.dispatchMouseEvent", type=kind, x=self.box["x"] + x,
                                    y=self.box["y"] + y, button=button, buttons=buttons,
                                    clickCount=1 if kind != "mouseMoved" else 0)


def until_seen(seconds, condition):
    """Runs CONDITION until it holds or SECONDS pass: a loaded machine draws fewer frames."""
    deadline = time.monotonic() + seconds
    while True:
        if condition():
            return True
        if time.monotonic() >= deadline:
            return False
        time.sleep(0.3)


def play(browser, page_path, stats, shots):
    browser.command_result("Page.navigate", url=Path(page_path).resolve().as_uri())
    until_seen(30, lambda: browser.evaluate("document.title") == "KeslGame v1.0")
    title = browser.evaluate("document.title")
    check(f"the page is titled 'KeslGame v1.0' (got '{title}')", title == "KeslGame v1.0")
    # Frames are counted by the page's own animation frames, the game's loop.
    started = time.monotonic()
    browser.evaluate("new Promise(done => { let n = 0; const f = () => ++n == 30 ? done() : "
                     "requestAnimationFrame(f); requestAnimationFrame(f); })")
    print(f"30 animation frames in {time.monotonic() - started:.1f} s")
    game = GAME_PAGE(browser, stats, shots)
    size = f"{int(game.box['width'])}x{int(game.box['height'])}"
    check(f"the canvas is 800 x 600 (got {size})", size == "800x600")

    time.sleep(2)
    game.shoot("first")
    time.sleep(2)
    game.shoot("second")
    pixels, hues = game.stat("first", "pixels"), game.stat("first", "hues")
    check(f"discs cover part of the canvas ({pixels} pixels)", pixels > 20000)
    check(f"the background is white: discs leave most of the canvas ({pixels} of 480000 pixels)",
          pixels < 480000 * 6 // 10)
    check(f"the discs show several colours ({hues} hues)", hues >= 4)
    compare = subprocess.run(["compare", "-metric", "AE", str(shots / "first.png"),
                              str(shots / "second.png"), "null:"], stderr=subprocess.PIPE)
    words = compare.stderr.decode().split()
    changed = int(float(words[0])) if words else 0
    check(f"the picture changes between screenshots ({changed} pixels)", changed > 1000)

    # Left drag of the disc nearest the top right corner into that corner (see
    # real_game_test.sh): up to five attempts, as a grab can miss a moving disc.
    state = {"held": 0, "left": 900}

    def disc_held():
        game.shoot("dragged")
        state["held"] = game.stat("dragged", "pixels", 725, 35, 30, 30)
        return state["held"] > 800

    def disc_left():
        game.shoot("released")
        state["left"] = game.stat("released", "pixels", 725, 35, 30, 30)
        return state["left"] < 300

    attempt = 0
    while attempt < 5:
        attempt += 1
        game.shoot("aim")
        x, y = game.stat("aim", "inside", 0, -600, 1600, 1200)
        if (x, y) == (-1, -1):
            time.sleep(1)
            continue
        game.mouse("mouseMoved", x, y)
        game.mouse("mousePressed", x, y, "left", 1)
        time.sleep(0.5)
        game.mouse("mouseMoved", 740, 50, "left", 1)
        if until_seen(15, disc_held):
            break
        game.mouse("mouseReleased", 740, 50, "left", 0)
        time.sleep(1)
    check(f"a dragged disc follows the pointer ({state['held']} of 900 pixels covered, "
          f"attempt {attempt})", state["held"] > 800)
    game.mouse("mouseReleased", 740, 50, "left", 0)
    until_seen(15, disc_left)
    check(f"a released disc is thrown away from the pointer ({state['left']} pixels left)",
          state["left"] < 300)

    # Holding the right button at the bottom left moves gravity (and time) there.
    x0, y0 = game.stat("released", "mean_x"), game.stat("released", "mean_y")
    moved = {"x": x0, "y": y0}

    def discs_moved():
        game.shoot("right")
        moved["x"], moved["y"] = game.stat("right", "mean_x"), game.stat("right", "mean_y")
        return moved["x"] < x0 - 40 and moved["y"] < y0 - 40

    game.mouse("mouseMoved", 40, 560)
    game.mouse("mousePressed", 40, 560, "right", 2)
    time.sleep(3)
    until_seen(15, discs_moved)
    game.mouse("mouseReleased", 40, 560, "right", 0)
    check(f"the discs move towards the held right button (x {x0} -> {moved['x']}, "
          f"y {y0} -> {moved['y']})", moved["x"] < x0 - 40 and moved["y"] < y0 - 40)

    # A smaller frame (as its corner dragged) resizes the canvas; once the size has settled
    # the device is reset to it and the discs are drawn there.
    browser.evaluate("(f => { f.style.width = '500px'; f.style.height = '400px'; })"
                     "(document.getElementById('frame'))")
    settled = until_seen(15, lambda: browser.evaluate(
        "canvas.width == 500 && canvas.height == 400 && "
        "GLctx.getParameter(GLctx.VIEWPORT).join(' ') == '0 0 500 400'"))
    check("the canvas and the device follow the frame's new size (500 x 400)", settled)
    game.box = json.loads(browser.evaluate(
        "JSON.stringify(document.querySelector('#canvas').getBoundingClientRect())"))
    time.sleep(1)
    game.shoot("resized")
    resized = game.stat("resized", "pixels")
    check(f"discs are drawn after the resize ({resized} of 200000 pixels)", 8000 < resized < 120000)

    errors = [e["params"] for e in browser.events if e["method"] == "Runtime.exceptionThrown"]
    check(f"the page throws nothing ({errors[:1]})", not errors)


def main():
    global failed
    page, stats = sys.argv[1], sys.argv[2]
    # The screenshots stay only where a folder is given.
    scratch = tempfile.TemporaryDirectory(prefix="kesl-page-")
    shots = Path(sys.argv[3]) if len(sys.argv) > 3 else Path(scratch.name)
    shots.mkdir(parents=True, exist_ok=True)
    with scratch, devtools.BROWSER(width=1000, height=800) as browser:
        try:
            browser.command_result("Runtime.enable")
            play(browser, page, stats, shots)
        except Exception as error:
            print(f"FAILED: {type(error).__name__}: {error}")
            print(f"{browser.command}\nThe browser's messages:\n" + browser.messages()[-4000:])
            failed += 1
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
