// The page: loads the module and the nine palettes, opens a picture (the
// file chooser, a drop, a paste, or ?open=NAME from this site), and hands
// the viewer's own code every key, pointer and wheel event, as the desktop
// window does. The canvas holds the window's pixels, one a device pixel;
// the overlay message, the recording's mark, the keys panel and the menu
// are HTML over it.
'use strict';

const page = {
  module: null,       // the C++ side (page.h)
  canvas: null,
  context: null,
  name: '',           // the picture's file name
  frameAsked: false,
  framesDrawn: 0,     // frames put on the canvas, for the benchmark
  pointer: {x: 0, y: 0},  // the last pointer position over the canvas, window pixels
  touches: new Map(), // touch pointers down: id -> {x, y} in window pixels
  pinch: null,        // two fingers: {distance, x, y} at the last step
  menuSerial: -1,
  taken: new Set(),   // files of the module already handed to the downloads
};

// ui's codes (ui/toolkit.h).
const UI_KEY = {F1: 1, PageUp: 2, PageDown: 3, Home: 4, End: 5, ArrowLeft: 6, ArrowRight: 7,
  ArrowUp: 8, ArrowDown: 9};
const UI_KEY_OTHER = 255;
const UI_BUTTON = {left: 1, middle: 2, right: 3, wheelUp: 4, wheelDown: 5};
// Keys that reach ui as ASCII codes besides the printable ones.
const ASCII_KEYS = {Enter: 13};
// A pinch steps the zoom each time the fingers' distance grows or shrinks
// by this ratio.
const PINCH_STEP = 2;
// What a capture's extension says it holds, for the download.
const MEDIA_TYPES = {jpeg: 'image/jpeg', jpg: 'image/jpeg', png: 'image/png', bmp: 'image/bmp',
  path: 'text/plain', mp4: 'video/mp4', webm: 'video/webm'};

function $(id) { return document.getElementById(id); }

function say(text) { $('status').textContent = text; }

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

function withText(text, call) {
  return withBytes(new TextEncoder().encode(`${text}\0`), call);
}

// Why the page couldn't open the file, as the desktop prints it.
function failureText(name) {
  const m = page.module;
  return withText(name, (at) => m.UTF8ToString(m._page_failure_text(at)));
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

// The space the canvas may take, in device pixels: the screen a picture is
// fitted to.
function tellScreen() {
  const ratio = window.devicePixelRatio || 1;
  const bar = $('bar').getBoundingClientRect().height;
  page.module._page_set_screen(Math.floor(window.innerWidth * ratio),
                               Math.floor((window.innerHeight - bar) * ratio));
}

// The bytes handed to the module: a BMP file as it is, anything else as
// the pixels the browser decodes, and a file neither reads refused with the
// desktop's reason; true when the module took the picture.
async function openBytes(bytes, name) {
  const m = page.module;
  tellScreen();
  if (isBmp(bytes))
    return withText(name, (named) => withBytes(bytes, (at, size) => m._page_open_bmp(at, size, named)));
  const image = await decodePicture(bytes);
  if (!image) {
    m._page_not_a_picture();
    return false;
  }
  return withText(name, (named) =>
    withBytes(image.data, (at) => m._page_open(at, image.width, image.height, 4, named)));
}

// A picture's bytes opened and shown; on failure the desktop's message, and
// the picture shown before stays.
async function openPicture(bytes, name) {
  if (!await openBytes(bytes, name)) {
    say(failureText(name));
    return false;
  }
  page.name = name;
  document.title = `${name} - Embossa`;
  say('');
  sizeCanvas();
  drawFrame();
  return true;
}

async function openFile(file) {
  if (!file) return;
  await openPicture(new Uint8Array(await file.arrayBuffer()), file.name);
}

// The canvas holds the window's pixels; its CSS size makes each one device
// pixel. The browser's zoom changes the ratio and fires a resize.
function sizeCanvas() {
  const m = page.module;
  const ratio = window.devicePixelRatio || 1;
  if (page.canvas.width !== m._page_width()) page.canvas.width = m._page_width();
  if (page.canvas.height !== m._page_height()) page.canvas.height = m._page_height();
  page.canvas.style.width = `${page.canvas.width / ratio}px`;
  page.canvas.style.height = `${page.canvas.height / ratio}px`;
}

function drawFrame() {
  page.frameAsked = false;
  const m = page.module;
  const at = m._page_frame();
  if (!at) return;
  sizeCanvas();
  const {width, height} = page.canvas;
  // Only the box the frame changed goes to the canvas.
  const [x, y, boxWidth, boxHeight] = m.HEAP32.subarray(m._page_dirty() >> 2);
  if (boxWidth > 0) {
    const rgba = new Uint8ClampedArray(m.HEAPU8.buffer, at, width * height * 4);
    page.context.putImageData(new ImageData(rgba, width, height), 0, 0, x, y, boxWidth, boxHeight);
  }
  page.canvas.dataset.shown = m.UTF8ToString(m._page_shown());
  page.framesDrawn += 1;
  showOverlay();
}

function askFrame() {
  if (page.frameAsked) return;
  page.frameAsked = true;
  requestAnimationFrame(drawFrame);
}

// The message, the recording's mark and the keys panel, as ui holds them.
function showOverlay() {
  const m = page.module;
  $('message').textContent = m.UTF8ToString(m._page_message());
  const mark = m.UTF8ToString(m._page_mark());
  $('mark').textContent = mark;
  $('mark').hidden = !mark;
  showKeysPanel(JSON.parse(m.UTF8ToString(m._page_keys_panel())));
}

function showKeysPanel(panel) {
  const box = $('panel');
  box.hidden = !panel;
  if (!panel || box.dataset.shown === '1') return;
  box.dataset.shown = '1';
  box.replaceChildren();
  const title = document.createElement('h2');
  title.textContent = panel.title;
  const table = document.createElement('table');
  for (const [name, does] of panel.lines) {
    const row = table.insertRow();
    row.insertCell().textContent = name;
    row.insertCell().textContent = does;
  }
  box.append(title, table);
}

// After anything ui did: the overlay, the menu if it changed, and the
// files ui wrote (captures) handed to the browser's downloads.
function afterEvent() {
  showOverlay();
  if (!$('panel').hidden) return;
  $('panel').dataset.shown = '';
  if (!$('menu').hidden && page.module._page_menu_serial() !== page.menuSerial) openMenu();
  takeWrittenFiles();
}

// ui writes captures into the module's working folder, as the desktop
// does into its own. Each new file is downloaded under its name; it stays
// behind empty, so that the next capture takes the next number, as on the
// desktop, where the files stay.
function takeWrittenFiles() {
  const FS = page.module.FS;
  for (const name of FS.readdir('/')) {
    if (page.taken.has(name)) continue;
    const stat = FS.stat(`/${name}`);
    // A name ui claimed for a video the recorder still completes is empty.
    if (!FS.isFile(stat.mode) || stat.size === 0) continue;
    page.taken.add(name);
    const bytes = FS.readFile(`/${name}`);
    FS.writeFile(`/${name}`, new Uint8Array(0));
    download(bytes, name);
  }
}

function download(bytes, name) {
  const type = MEDIA_TYPES[name.split('.').pop()] || 'application/octet-stream';
  const url = URL.createObjectURL(new Blob([bytes], {type}));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// --- The pointer -----------------------------------------------------------

// The window pixel under an event, counted from the top-left.
function windowPixel(event) {
  const box = page.canvas.getBoundingClientRect();
  return {
    x: Math.floor((event.clientX - box.left) * page.canvas.width / box.width),
    y: Math.floor((event.clientY - box.top) * page.canvas.height / box.height),
  };
}

function button(code, down, at, event) {
  page.module._page_button(code, down ? 1 : 0, at.x, at.y, event.shiftKey ? 1 : 0);
  afterEvent();
}

function onPointerDown(event) {
  closeMenu();
  const at = windowPixel(event);
  page.pointer = at;
  if (event.pointerType === 'touch') return touchDown(event, at);
  const code = {0: UI_BUTTON.left, 1: UI_BUTTON.middle}[event.button];
  if (!code) return;
  page.canvas.setPointerCapture(event.pointerId);
  event.preventDefault();
  button(code, true, at, event);
}

function onPointerMove(event) {
  const at = windowPixel(event);
  page.pointer = at;
  if (event.pointerType === 'touch') return touchMove(event, at);
  if (event.buttons & 5) page.module._page_drag(at.x, at.y);
}

function onPointerUp(event) {
  const at = windowPixel(event);
  if (event.pointerType === 'touch') return touchUp(event, at);
  const code = {0: UI_BUTTON.left, 1: UI_BUTTON.middle}[event.button];
  if (code) button(code, false, at, event);
}

// One finger moves the light as the primary button does; a second one
// lifts the light and pans and pinches the view.
function touchDown(event, at) {
  page.touches.set(event.pointerId, at);
  page.canvas.setPointerCapture(event.pointerId);
  event.preventDefault();
  if (page.touches.size === 1) return button(UI_BUTTON.left, true, at, event);
  if (page.touches.size === 2) {
    button(UI_BUTTON.left, false, at, event);
    page.pinch = pinchOf();
  }
}

function pinchOf() {
  const [a, b] = [...page.touches.values()];
  return {distance: Math.hypot(a.x - b.x, a.y - b.y), x: (a.x + b.x) / 2, y: (a.y + b.y) / 2};
}

function touchMove(event, at) {
  if (!page.touches.has(event.pointerId)) return;
  page.touches.set(event.pointerId, at);
  if (page.touches.size === 1) {
    page.module._page_drag(at.x, at.y);
    return;
  }
  if (!page.pinch || page.touches.size !== 2) return;
  const now = pinchOf();
  const m = page.module;
  const dx = Math.round(now.x - page.pinch.x), dy = Math.round(now.y - page.pinch.y);
  if (dx || dy) m._page_pan(dx, dy);
  let steps = 0;
  while (now.distance > page.pinch.distance * PINCH_STEP ** (steps + 1)) ++steps;
  while (now.distance < page.pinch.distance / PINCH_STEP ** (-steps + 1)) --steps;
  if (steps) m._page_zoom(steps, Math.round(now.x), Math.round(now.y));
  page.pinch = {distance: steps ? now.distance : page.pinch.distance,
    x: page.pinch.x + dx, y: page.pinch.y + dy};
  afterEvent();
}

function touchUp(event, at) {
  if (!page.touches.delete(event.pointerId)) return;
  if (page.touches.size === 0 && !page.pinch) button(UI_BUTTON.left, false, at, event);
  if (page.touches.size === 0) page.pinch = null;
}

function onWheel(event) {
  event.preventDefault();
  if (!event.deltaY) return;
  const at = windowPixel(event);
  const code = event.deltaY < 0 ? UI_BUTTON.wheelUp : UI_BUTTON.wheelDown;
  page.module._page_button(code, 1, at.x, at.y, event.shiftKey ? 1 : 0);
  page.module._page_button(code, 0, at.x, at.y, event.shiftKey ? 1 : 0);
  afterEvent();
}

// The right button: ui's while the keys panel is up (it takes the panel
// down), else the menu at the pointer.
function onContextMenu(event) {
  event.preventDefault();
  const at = windowPixel(event);
  if (page.module.UTF8ToString(page.module._page_menu_json()) === 'null') {
    button(UI_BUTTON.right, true, at, event);
    button(UI_BUTTON.right, false, at, event);
    return;
  }
  openMenu(event.clientX, event.clientY);
}

// --- Keys --------------------------------------------------------------------

// Escape is the browser's, which leaves full screen with it: a page has no
// program to quit. Keys with Ctrl, Alt or Meta stay the browser's too.
function onKeyDown(event) {
  if (event.ctrlKey || event.altKey || event.metaKey || event.key === 'Escape') return;
  if (event.target instanceof HTMLInputElement) return;
  const m = page.module;
  const {x, y} = page.pointer;
  const shift = event.shiftKey ? 1 : 0;
  if (event.key in UI_KEY) {
    m._page_special(UI_KEY[event.key], x, y, shift);
  } else if (event.key in ASCII_KEYS || event.key.length === 1) {
    const code = ASCII_KEYS[event.key] || event.key.charCodeAt(0);
    if (code > 255) return;
    closeMenu();
    m._page_key(code, x, y, shift);
  } else if (/^(F\d+|Tab|Shift|Control|Alt|Meta|CapsLock)$/.test(event.key)) {
    return;
  } else {
    m._page_special(UI_KEY_OTHER, x, y, shift);
  }
  event.preventDefault();
  afterEvent();
}

// --- The menu ------------------------------------------------------------------

// The right button's menu, built from the tree ui gives the toolkit; an
// entry's label holds its key after a tab.
function menuList(tree) {
  const list = document.createElement('ul');
  for (const item of tree.items) {
    const [label, key] = item.label.split('\t');
    if (label === 'Quit') continue;  // a page has no program to quit
    const entry = document.createElement('li');
    if (!item.submenu && !item.value) {
      // The menu's title and its rule, which choose nothing.
      entry.className = label.startsWith('---') ? 'rule' : 'title';
      if (!label.startsWith('---')) entry.textContent = label;
      list.append(entry);
      continue;
    }
    const text = document.createElement('button');
    text.type = 'button';
    text.textContent = label;
    if (key) text.dataset.key = key;
    entry.append(text);
    if (item.submenu) {
      entry.classList.add('submenu');
      const inner = menuList(item.submenu);
      inner.hidden = true;
      entry.append(inner);
      text.addEventListener('click', () => { inner.hidden = !inner.hidden; });
    } else {
      text.addEventListener('click', () => chooseMenu(tree.menu, item.value));
    }
    list.append(entry);
  }
  return list;
}

function openMenu(x, y) {
  const m = page.module;
  const tree = JSON.parse(m.UTF8ToString(m._page_menu_json()));
  const box = $('menu');
  if (!tree) return closeMenu();
  page.menuSerial = m._page_menu_serial();
  box.replaceChildren(menuList(tree));
  box.hidden = false;
  if (x !== undefined) {
    box.style.left = `${Math.min(x, window.innerWidth - box.offsetWidth)}px`;
    box.style.top = `${Math.min(y, Math.max(0, window.innerHeight - box.offsetHeight))}px`;
  }
}

function closeMenu() { $('menu').hidden = true; }

function chooseMenu(menu, value) {
  closeMenu();
  page.module._page_menu(menu, value);
  afterEvent();
}

// --- Full screen -------------------------------------------------------------

// ui asks for full screen (on = true) or back to the picture's window.
function fullScreen(on) {
  if (on && !document.fullscreenElement) {
    document.documentElement.requestFullscreen().catch(() => screenChanged());
  } else if (!on && document.fullscreenElement) {
    document.exitFullscreen().catch(() => {});
  }
}

// The window is the screen in full screen and the picture's size
// otherwise, whether ui or the browser (Escape) changed it.
function screenChanged() {
  const ratio = window.devicePixelRatio || 1;
  const on = document.fullscreenElement ? 1 : 0;
  page.module._page_full_screen_changed(on, Math.floor(window.screen.width * ratio),
                                        Math.floor(window.screen.height * ratio));
  sizeCanvas();
  askFrame();
  afterEvent();
}

// --- Recordings --------------------------------------------------------------

// The video types the browser's recorder is asked for, best first: H.264
// in MP4, as the desktop records, else WebM.
const MP4_TYPE = 'video/mp4;codecs=avc1';
const WEBM_TYPE = 'video/webm';

function recordsMp4() {
  return typeof MediaRecorder !== 'undefined' && MediaRecorder.isTypeSupported(MP4_TYPE);
}

// ui starts the browser's recorder of the canvas (start = 1), or stops it
// and keeps the video under the name ui claimed beside the light's path
// (which ui has written), or drops it (name null). The video goes where ui
// writes its files, and from there to the downloads as a capture does.
function record(start, name) {
  if (start) {
    const stream = page.canvas.captureStream();
    page.recorder = new MediaRecorder(stream, {mimeType: recordsMp4() ? MP4_TYPE : WEBM_TYPE});
    page.recorded = [];
    page.recorder.ondataavailable = (event) => page.recorded.push(event.data);
    page.recorder.start();
    return;
  }
  const recorder = page.recorder;
  page.recorder = null;
  if (!recorder) return;
  recorder.onstop = async () => {
    if (!name) return;
    const bytes = new Uint8Array(await new Blob(page.recorded).arrayBuffer());
    page.module.FS.writeFile(`/${name}`, bytes);
    takeWrittenFiles();
  };
  recorder.stop();
}

// --- Start -------------------------------------------------------------------

// The nine palettes, put where ui reads them, as the desktop has them in
// its palette folder; one that can't be fetched is left out, and ui's grey
// ramp stands in for it as on the desktop.
async function loadPalettes() {
  const m = page.module;
  m.FS.mkdir('/palette');
  const names = m.UTF8ToString(m._page_palette_names()).split(', ');
  await Promise.all(names.map(async (name) => {
    try {
      m.FS.writeFile(`/palette/${name}.pal`, await fetchBytes(`palette/${name}.pal`));
    } catch (error) {
      console.warn(error.message);
    }
  }));
}

function listen() {
  const canvas = page.canvas;
  canvas.addEventListener('pointerdown', onPointerDown);
  canvas.addEventListener('pointermove', onPointerMove);
  canvas.addEventListener('pointerup', onPointerUp);
  canvas.addEventListener('pointercancel', onPointerUp);
  canvas.addEventListener('wheel', onWheel, {passive: false});
  canvas.addEventListener('contextmenu', onContextMenu);
  window.addEventListener('keydown', onKeyDown);
  window.addEventListener('resize', () => { sizeCanvas(); tellScreen(); });
  document.addEventListener('fullscreenchange', screenChanged);
  document.addEventListener('pointerdown', (event) => {
    if (!$('menu').contains(event.target) && event.target !== $('menu-button')) closeMenu();
  });
  $('open-button').addEventListener('click', () => $('chooser').click());
  $('chooser').addEventListener('change', () => openFile($('chooser').files[0]));
  $('menu-button').addEventListener('click', () => {
    const box = $('menu-button').getBoundingClientRect();
    if ($('menu').hidden) openMenu(box.left, box.bottom); else closeMenu();
  });
  document.addEventListener('dragover', (event) => event.preventDefault());
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    openFile(event.dataTransfer.files[0]);
  });
  document.addEventListener('paste', (event) => {
    const item = [...event.clipboardData.items].find((i) => i.kind === 'file');
    if (item) openFile(item.getAsFile());
  });
}

async function start() {
  page.canvas = $('relief');
  page.context = page.canvas.getContext('2d');
  page.module = await createEmbossa();
  page.module.onRedisplay = askFrame;
  page.module.onFullScreen = fullScreen;
  page.module.onRecord = record;
  page.module.recordsMp4 = recordsMp4;
  await loadPalettes();
  listen();
  const asked = new URLSearchParams(window.location.search).get('open');
  if (asked === null) {
    say('Open a picture: the Open button, a file dropped here, or a pasted image.');
  } else if (!siteName(asked)) {
    say(`${asked}: only pictures of this site are opened`);
  } else if (!await openPicture(await fetchBytes(asked), asked.split('/').pop())) {
    // The page stays usable; the state says the link's picture failed.
    document.body.dataset.failed = $('status').textContent;
    return;
  }
  document.body.dataset.ready = '1';
}

start().catch((error) => {
  say(error.message);
  document.body.dataset.failed = error.message;
});
