// The page: loads the module, the first palette file and the picture named
// by ?open=NAME from this site, shows the picture at one device pixel per
// picture pixel, and while the primary button is held shows the relief lit
// at the pointer, as the desktop's window does.
'use strict';

// The palette the desktop loads first at start-up.
const FIRST_PALETTE = 'palette/blues.pal';

const page = {
  module: null,   // the C++ side (page.h)
  width: 0,       // the picture's pixels
  height: 0,
  canvas: null,
  context: null,
  held: false,    // the primary button is down
  light: null,    // {x, y} from the bottom-left, to draw at the next frame
  frameAsked: false,
  framesDrawn: 0, // frames put on the canvas, for tools/web-frames.sh
};

function say(text) {
  document.getElementById('status').textContent = text;
}

// Only names on this site: a picture named with a scheme or host, or
// climbing out of the site's folder, is refused, so the page fetches
// nothing from elsewhere.
function siteName(name) {
  if (!name || /^[a-z][a-z0-9+.-]*:/i.test(name) || name.startsWith('/') ||
      name.startsWith('\\') || name.split('/').includes('..'))
    return null;
  return name;
}

async function fetchBytes(name) {
  const response = await fetch(name, {credentials: 'same-origin'});
  if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
  return new Uint8Array(await response.arrayBuffer());
}

// The bytes copied into the module's memory for one call, then released.
function withBytes(bytes, call) {
  const m = page.module;
  const at = m._page_alloc(bytes.length);
  if (!at && bytes.length) throw new Error('out of memory');
  m.HEAPU8.set(bytes, at);
  try {
    return call(at, bytes.length);
  } finally {
    m._page_free(at);
  }
}

// Why the page couldn't open the file, as the desktop prints it:
// "embossa: NAME: reason", a line a reason.
function failureText(name) {
  const m = page.module;
  const bytes = new TextEncoder().encode(`${name}\0`);
  return withBytes(bytes, (at) => m.UTF8ToString(m._page_failure_text(at)));
}

// A BMP file starts with "BM"; it goes to Embossa's own reader, so that
// run-length encoding and odd headers behave as on the desktop.
function isBmp(bytes) {
  return bytes.length >= 2 && bytes[0] === 0x42 && bytes[1] === 0x4d;
}

// The picture decoded by the browser, its stored pixels as they are: no
// colour management, no premultiplied alpha; turned upright by the
// camera's orientation tag, as the desktop shows photos by default. Null
// when the browser decodes no picture from the bytes.
async function decodePicture(bytes) {
  let bitmap;
  try {
    bitmap = await createImageBitmap(new Blob([bytes]), {
      colorSpaceConversion: 'none', premultiplyAlpha: 'none', imageOrientation: 'from-image'});
  } catch (error) {
    return null;
  }
  const scratch = document.createElement('canvas');
  scratch.width = bitmap.width;
  scratch.height = bitmap.height;
  const context = scratch.getContext('2d', {willReadFrequently: true});
  context.drawImage(bitmap, 0, 0);
  const image = context.getImageData(0, 0, bitmap.width, bitmap.height);
  bitmap.close();
  return image;
}

// The bytes handed to the module: a BMP file as it is, anything else as
// the pixels the browser decodes, and a file neither reads refused with the
// desktop's reason; true when the module took the picture.
async function openBytes(bytes) {
  const m = page.module;
  if (isBmp(bytes)) return withBytes(bytes, (at, size) => m._page_open_bmp(at, size));
  const image = await decodePicture(bytes);
  if (!image) {
    m._page_not_a_picture();
    return false;
  }
  return withBytes(image.data, (at) => m._page_open(at, image.width, image.height, 4));
}

// The canvas's CSS size makes each of its pixels one device pixel; the
// browser's zoom changes the ratio and fires a resize.
function fitCanvasToDevice() {
  const ratio = window.devicePixelRatio || 1;
  page.canvas.style.width = `${page.width / ratio}px`;
  page.canvas.style.height = `${page.height / ratio}px`;
}

// The canvas holds the picture's pixels.
function sizeCanvas() {
  page.canvas.width = page.width;
  page.canvas.height = page.height;
  fitCanvasToDevice();
}

function show(pointer) {
  if (!pointer) return;
  const rgba = new Uint8ClampedArray(page.module.HEAPU8.buffer, pointer, page.width * page.height * 4);
  page.context.putImageData(new ImageData(rgba, page.width, page.height), 0, 0);
  page.framesDrawn += 1;
}

// One drawing an animation frame, of the latest light; the picture again
// once the button is up. The drawn light is kept on the canvas's dataset,
// so that a test can tell which frame it sees.
function drawFrame() {
  page.frameAsked = false;
  if (page.held && page.light) {
    show(page.module._page_relief_rgba(page.light.x, page.light.y));
    page.canvas.dataset.shown = `relief ${page.light.x},${page.light.y}`;
  } else {
    show(page.module._page_picture_rgba());
    page.canvas.dataset.shown = 'picture';
  }
}

function askFrame() {
  if (page.frameAsked) return;
  page.frameAsked = true;
  requestAnimationFrame(drawFrame);
}

// The canvas pixel under the pointer, counted from the top-left, and the
// light there in the desktop's convention: x across, and the window's
// height less the row, up from the bottom-left.
function lightAt(event) {
  const box = page.canvas.getBoundingClientRect();
  const x = Math.floor((event.clientX - box.left) * page.width / box.width);
  const y = Math.floor((event.clientY - box.top) * page.height / box.height);
  return {x, y: page.height - y};
}

function onPointerDown(event) {
  if (event.button !== 0) return;
  page.held = true;
  page.canvas.setPointerCapture(event.pointerId);
  page.light = lightAt(event);
  event.preventDefault();
  askFrame();
}

function onPointerMove(event) {
  if (!page.held) return;
  page.light = lightAt(event);
  askFrame();
}

function onPointerUp(event) {
  if (event.button !== 0 || !page.held) return;
  page.held = false;
  askFrame();
}

function listen() {
  page.canvas.addEventListener('pointerdown', onPointerDown);
  page.canvas.addEventListener('pointermove', onPointerMove);
  page.canvas.addEventListener('pointerup', onPointerUp);
  page.canvas.addEventListener('pointercancel', onPointerUp);
  page.canvas.addEventListener('contextmenu', (event) => event.preventDefault());
  window.addEventListener('resize', fitCanvasToDevice);
}

async function loadPalette() {
  try {
    const bytes = await fetchBytes(FIRST_PALETTE);
    withBytes(bytes, (at, size) => page.module._page_set_palette(at, size));
  } catch (error) {
    // As the desktop does without a palette file: the grey ramp.
    page.module._page_set_palette(0, 0);
    console.warn(`${FIRST_PALETTE} could not be loaded: the grey ramp stands in (${error.message})`);
  }
}

async function openPicture(name) {
  if (!await openBytes(await fetchBytes(name))) throw new Error(failureText(name));
  page.width = page.module._page_width();
  page.height = page.module._page_height();
  sizeCanvas();
  drawFrame();
}

async function start() {
  page.canvas = document.getElementById('relief');
  page.context = page.canvas.getContext('2d');
  page.module = await createEmbossa();
  await loadPalette();
  const asked = new URLSearchParams(window.location.search).get('open');
  if (asked === null) {
    say('Open a picture of this site with ?open=NAME.');
    return;
  }
  const name = siteName(asked);
  if (!name) {
    say(`${asked}: only pictures of this site are opened`);
    return;
  }
  await openPicture(name);
  say('');
  listen();
  document.body.dataset.ready = '1';
}

start().catch((error) => {
  say(error.message);
  document.body.dataset.failed = error.message;
});
