// The web page in a real browser: Debian's Chromium driven by playwright-core
// (web/package.json) opens build-wasm/web served on 127.0.0.1 and the
// single-file page from file://, converts the example and real MIDI files
// through the file input and through window.tunepack.convert, and finds
// everything as the native program gives it: exit status, messages, song
// file bytes and report. Run from the project's root after both builds:
//
//     node --test web/tests/
//
// TUNEPACK_NATIVE names the native tunepack (default build/app/tunepack;
// sngdisk and sng2mid in ../sngdisk/ and ../sng2mid/tool/ from there),
// CHROMIUM the browser (default: chromium on PATH), TUNEPACK_WEB_FILES how
// many files of ../shared/corpus/real are converted one by one (default 40).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { createRequire } from 'node:module';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const site = path.join(root, 'build-wasm/web');
const native = process.env.TUNEPACK_NATIVE || path.join(root, 'build/app/tunepack');
const sngdisk = path.join(path.dirname(native), '../sngdisk/sngdisk');
const sng2mid = path.join(path.dirname(native), '../sng2mid/tool/sng2mid');
const example = path.join(root, 'examples/example.mid');
const corpus = path.join(root, '../shared/corpus/real');
const artifacts = path.join(root, 'build-wasm/web-test');
const wasmbudget = 450 * 1024; // bytes of tunepack.wasm

function onpath(name) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const p = path.join(dir, name);
    try { fs.accessSync(p, fs.constants.X_OK); return p; } catch { /* not here */ }
  }
  return null;
}

function loadplaywright() {
  try { return createRequire(import.meta.url)('playwright-core'); } catch { return null; }
}

const chromiumpath = process.env.CHROMIUM || onpath('chromium') || onpath('chromium-browser');
const playwright = loadplaywright();
const why =
  !fs.existsSync(path.join(site, 'tunepack.wasm')) ? 'no build-wasm/web (cmake --workflow --preset wasm builds it; needs emscripten)'
  : ![native, sngdisk, sng2mid].every((p) => fs.existsSync(p)) ? 'no native tunepack, sngdisk and sng2mid in ' + path.dirname(native) + '/.. (cmake --workflow --preset test builds them)'
  : !chromiumpath ? 'no chromium on PATH (Debian: apt-get install chromium)'
  : !playwright ? 'no playwright-core (npm ci in web/)'
  : null;
if (why) console.log('# browser test skipped: ' + why);

// Every real file, in a fixed order; `count` of them spread over the list.
function corpusfiles() {
  const all = [];
  const walk = (dir) => {
    for (const e of fs.readdirSync(dir, { withFileTypes: true }).sort((a, b) => (a.name < b.name ? -1 : 1))) {
      const p = path.join(dir, e.name);
      if (e.isDirectory()) walk(p);
      else all.push(p);
    }
  };
  walk(corpus);
  return all;
}
function spread(all, count) {
  if (all.length <= count) return all;
  const step = all.length / count;
  return Array.from({ length: count }, (_, i) => all[Math.floor(i * step)]);
}

// What the native program gives for these files, each under its own name in
// one folder: tunepack -q --report=json -o out.sng [--continue] [--name N] -- FILE...
function nativeconvert(files, options = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tunepack-web-'));
  try {
    for (const f of files) fs.writeFileSync(path.join(dir, f.name), f.bytes);
    const args = ['-q', '--report=json', '-o', 'out.sng'];
    if (options.continue) args.push('--continue');
    if (options.name !== undefined) args.push('--name', options.name);
    args.push('--', ...files.map((f) => f.name));
    const r = spawnSync(native, args, { cwd: dir, encoding: 'buffer' });
    const out = path.join(dir, 'out.sng');
    const report = r.stdout.toString('utf8');
    return {
      status: r.status,
      messages: r.stderr.toString('utf8'),
      song: fs.existsSync(out) ? new Uint8Array(fs.readFileSync(out)) : null,
      report: report.trim() ? JSON.parse(report) : null,
    };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

const file = (p) => ({ name: path.basename(p), bytes: new Uint8Array(fs.readFileSync(p)) });

// window.tunepack.convert in the page; the bytes cross as base64.
async function pageconvert(page, files, options = {}) {
  const r = await page.evaluate(async ({ files, options }) => {
    const decode = (b64) => Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const encode = (bytes) => {
      let s = '';
      for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return btoa(s);
    };
    const r = await window.tunepack.convert(files.map((f) => ({ name: f.name, bytes: decode(f.bytes) })), options);
    return { ...r, song: r.song && encode(r.song), songtype: r.song === null ? 'null' : r.song.constructor.name };
  }, { files: files.map((f) => ({ name: f.name, bytes: Buffer.from(f.bytes).toString('base64') })), options });
  assert.ok(r.songtype === 'null' || r.songtype === 'Uint8Array', 'song is a Uint8Array or null, not ' + r.songtype);
  delete r.songtype;
  return { ...r, song: r.song === null ? null : new Uint8Array(Buffer.from(r.song, 'base64')) };
}

function same(got, want, what) {
  assert.equal(got.status, want.status, what + ': exit status');
  assert.equal(got.messages, want.messages, what + ': messages');
  assert.deepEqual(got.report, want.report, what + ': report');
  assert.equal(got.song === null, want.song === null, what + ': a song file or none');
  if (want.song) assert.ok(Buffer.from(got.song).equals(Buffer.from(want.song)), what + ': song file bytes');
}

let server, browser, context, page, base;
const consoleerrors = [];

async function serve() {
  const child = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', site],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  const port = await new Promise((resolve, reject) => {
    let text = '';
    child.stdout.on('data', (d) => {
      text += d;
      const m = /port (\d+)/.exec(text);
      if (m) resolve(Number(m[1]));
    });
    child.on('exit', (code) => reject(new Error('http.server ended with ' + code)));
  });
  child.stdout.removeAllListeners('data');
  child.stdout.resume();
  child.stderr.resume();
  return { child, url: 'http://127.0.0.1:' + port + '/' };
}

function watch(p) {
  p.on('console', (m) => { if (m.type() === 'error') consoleerrors.push(m.text()); });
  p.on('pageerror', (e) => consoleerrors.push(String(e)));
}

before(async () => {
  if (why) return;
  fs.mkdirSync(artifacts, { recursive: true });
  const s = await serve();
  server = s.child;
  base = s.url;
  browser = await playwright.chromium.launch({ executablePath: chromiumpath, args: ['--no-sandbox'] });
  context = await browser.newContext({ viewport: { width: 1280, height: 800 }, acceptDownloads: true });
  page = await context.newPage();
  watch(page);
  await page.goto(base + 'index.html');
  await page.evaluate(() => window.tunepack.ready);
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill();
});

test('the module is at most 450 KB', { skip: why || false }, () => {
  const size = fs.statSync(path.join(site, 'tunepack.wasm')).size;
  assert.ok(size <= wasmbudget, 'tunepack.wasm has ' + size + ' bytes, more than ' + wasmbudget);
});

test('the example and real files one by one, as the native program converts them', { skip: why || false }, async (t) => {
  const files = [example];
  if (fs.existsSync(corpus)) files.push(...spread(corpusfiles(), Number(process.env.TUNEPACK_WEB_FILES || 40)));
  else t.diagnostic('no ' + corpus + ': the example alone');
  const statuses = {};
  for (const p of files) {
    const f = file(p);
    const want = nativeconvert([f]);
    same(await pageconvert(page, [f]), want, path.relative(root, p));
    statuses[want.status] = (statuses[want.status] || 0) + 1;
  }
  t.diagnostic(files.length + ' files, exit statuses ' + JSON.stringify(statuses));
  // A few of them through the file input and the Convert button as well.
  for (const p of files.slice(0, 8)) {
    const f = file(p);
    await page.reload();
    await page.evaluate(() => window.tunepack.ready);
    await page.locator('#file-input').setInputFiles([{ name: f.name, mimeType: 'audio/midi', buffer: Buffer.from(f.bytes) }]);
    await page.locator('#file-list li').first().waitFor();
    await convertthroughpage(nativeconvert([f]), f.name);
  }
  // Options, and a usage error (the report and the song file are absent).
  const f = file(example);
  for (const options of [{ name: 'My Song' }, { continue: true }, { name: '' }, { name: 'far too long a name' }])
    same(await pageconvert(page, [f], options), nativeconvert([f], options), 'example with ' + JSON.stringify(options));
});

test('a set of ten with --continue, and an eleventh file refused', { skip: why || !fs.existsSync(corpus) && 'no ' + corpus }, async () => {
  const seen = new Set();
  const ten = [];
  for (const p of spread(corpusfiles(), 60)) {
    const f = file(p);
    if (seen.has(f.name) || f.bytes.length > 200000) continue;
    seen.add(f.name);
    ten.push(f);
    if (ten.length === 10) break;
  }
  ten[0] = file(example);
  same(await pageconvert(page, ten, { continue: true }), nativeconvert(ten, { continue: true }), 'a set of ten');
  const eleven = [...ten, { name: 'eleventh.mid', bytes: ten[1].bytes }];
  const refused = nativeconvert(eleven);
  assert.match(refused.messages, /at most 10 songs; 11 MIDI files given/);
  same(await pageconvert(page, eleven), refused, 'eleven files');

  // Through the page's controls: ten files chosen, --continue, Convert.
  await page.reload();
  await page.evaluate(() => window.tunepack.ready);
  const input = page.locator('#file-input');
  await input.setInputFiles(ten.map((f) => ({ name: f.name, mimeType: 'audio/midi', buffer: Buffer.from(f.bytes) })));
  await page.locator('#file-list li').nth(9).waitFor();
  await input.setInputFiles([{ name: 'eleventh.mid', mimeType: 'audio/midi', buffer: Buffer.from(ten[1].bytes) }]);
  await page.waitForFunction(() => document.getElementById('file-message').textContent !== '');
  assert.equal(await page.locator('#file-message').textContent(), refused.messages);
  assert.equal(await page.locator('#file-list li').count(), 10);
  await page.locator('#continue').check();
  const want = nativeconvert(ten, { continue: true });
  await convertthroughpage(want, 'set');
});

// Convert is pressed; the page shows the messages and a table per input, and
// its download link gives the song file.
async function convertthroughpage(want, name) {
  await page.evaluate(() => { window.tunepack.last = undefined; });
  await page.locator('#convert').click();
  await page.waitForFunction(() => window.tunepack.last !== undefined && !document.getElementById('result').hasAttribute('aria-busy'));
  assert.equal(await page.locator('#messages').textContent(), want.messages);
  const tables = page.locator('#songs table');
  assert.equal(await tables.count(), want.report ? want.report.length : 0);
  if (want.report) {
    for (let i = 0; i < want.report.length; ++i) {
      const cells = await tables.nth(i).locator('td').allTextContents();
      assert.equal(cells[1], want.report[i].name, name + ': the name in the table');
      assert.equal(cells[8], String(want.report[i].notes.stored), name + ': notes stored in the table');
    }
  }
  if (want.song) {
    const [download] = await Promise.all([page.waitForEvent('download'), page.locator('#downloads a').first().click()]);
    const got = fs.readFileSync(await download.path());
    assert.ok(got.equals(Buffer.from(want.song)), name + ': the downloaded song file');
    assert.equal(download.suggestedFilename(), (name === 'set' ? 'set' : name.replace(/\.[^.]*$/, '')) + '.sng');
  }
}

test('the example through the file input: messages, table, picture, downloads', { skip: why || false }, async () => {
  await page.reload();
  await page.evaluate(() => window.tunepack.ready);
  const f = file(example);
  await page.locator('#file-input').setInputFiles([{ name: f.name, mimeType: 'audio/midi', buffer: Buffer.from(f.bytes) }]);
  await page.locator('#file-list li').first().waitFor();
  const want = nativeconvert([f]);
  await convertthroughpage(want, f.name);
  // The piano roll is sngdump's picture, drawn from the song file.
  const roll = page.locator('img.roll').first();
  await roll.waitFor();
  await page.waitForFunction(() => { const i = document.querySelector('img.roll'); return i && i.complete && i.naturalWidth > 0; });
  assert.match(await roll.getAttribute('alt'), /^Piano roll of song 0, Ode to Joy$/);
  // Hear it: the song back as a MIDI file, as sng2mid writes it.
  await page.locator('button.hear').first().click();
  const link = page.locator('a.download', { hasText: 'as a MIDI file' }).first();
  await link.waitFor();
  const [download] = await Promise.all([page.waitForEvent('download'), link.click()]);
  const midi = fs.readFileSync(await download.path());
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tunepack-web-'));
  fs.writeFileSync(path.join(dir, 'example.sng'), want.song);
  const back = spawnSync(sng2mid, ['--song', '0', 'example.sng', 'song.mid'], { cwd: dir });
  assert.equal(back.status, 0, String(back.stderr));
  assert.ok(midi.equals(fs.readFileSync(path.join(dir, 'song.mid'))), 'the MIDI file is what sng2mid writes');
  fs.rmSync(dir, { recursive: true, force: true });
  assert.equal(download.suggestedFilename(), 'example-song0.mid');
  // The disk image: 720 KB, the song file on it under its DOS name, as the
  // native sngdisk reads it.
  await page.locator('#downloads button.make').click();
  const disklink = page.locator('#downloads a', { hasText: 'disk image' });
  await disklink.waitFor();
  const [image] = await Promise.all([page.waitForEvent('download'), disklink.click()]);
  assert.equal(image.suggestedFilename(), 'example.img');
  const imagepath = await image.path();
  assert.equal(fs.statSync(imagepath).size, 720 * 1024);
  const got = spawnSync(sngdisk, ['get', imagepath, 'EXAMPLE.SNG', '-'], { encoding: 'buffer' });
  assert.equal(got.status, 0, got.stderr.toString());
  assert.ok(got.stdout.equals(Buffer.from(want.song)), 'the song file on the disk image');
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.screenshot({ path: path.join(artifacts, 'page-1280x800.png') });
  await page.screenshot({ path: path.join(artifacts, 'page-1280-whole.png'), fullPage: true });
  // A phone's width: nothing wider than the screen but the picture's own scroller.
  await page.setViewportSize({ width: 390, height: 844 });
  const overflow = await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
  assert.ok(overflow <= 0, 'the page is ' + overflow + ' pixels wider than a phone');
  await page.screenshot({ path: path.join(artifacts, 'page-390.png'), fullPage: true });
  await page.setViewportSize({ width: 1280, height: 800 });
});

test('files are put in order and removed with the keyboard', { skip: why || false }, async () => {
  await page.reload();
  await page.evaluate(() => window.tunepack.ready);
  const f = file(example);
  const named = ['a.mid', 'b.mid', 'c.mid'].map((name) => ({ name, mimeType: 'audio/midi', buffer: Buffer.from(f.bytes) }));
  await page.locator('#file-input').setInputFiles(named);
  await page.locator('#file-list li').nth(2).waitFor();
  const order = async () => page.locator('#file-list .name').allTextContents();
  await page.getByRole('button', { name: 'Move c.mid up' }).focus();
  await page.keyboard.press('Enter');
  assert.deepEqual(await order(), ['a.mid', 'c.mid', 'b.mid']);
  // The focus stays on the file that moved: once more, and it is first.
  await page.keyboard.press('Enter');
  assert.deepEqual(await order(), ['c.mid', 'a.mid', 'b.mid']);
  await page.getByRole('button', { name: 'Remove a.mid' }).focus();
  await page.keyboard.press('Space');
  assert.deepEqual(await order(), ['c.mid', 'b.mid']);
  await page.locator('#name').fill('Two');
  const want = nativeconvert([{ name: 'c.mid', bytes: f.bytes }, { name: 'b.mid', bytes: f.bytes }], { name: 'Two' });
  assert.equal(want.status, 2, 'a name for a set of two is a usage error');
  await convertthroughpage(want, 'set');
  await page.locator('#name').fill('');
  await convertthroughpage(nativeconvert([{ name: 'c.mid', bytes: f.bytes }, { name: 'b.mid', bytes: f.bytes }]), 'set');
});

test('a dense song is drawn when asked', { skip: why || !fs.existsSync(corpus) && 'no ' + corpus }, async () => {
  // The first real file whose song holds more than the 5,000 notes the page
  // draws without being asked.
  let dense = null, want = null;
  for (const p of corpusfiles()) {
    const f = file(p);
    const r = nativeconvert([f]);
    if (r.report && r.report[0].notes.stored > 5000) { dense = f; want = r; break; }
  }
  assert.ok(dense, 'a real file of more than 5,000 notes');
  await page.reload();
  await page.evaluate(() => window.tunepack.ready);
  await page.locator('#file-input').setInputFiles([{ name: dense.name, mimeType: 'audio/midi', buffer: Buffer.from(dense.bytes) }]);
  await page.locator('#file-list li').first().waitFor();
  await convertthroughpage(want, dense.name);
  assert.equal(await page.locator('img.roll').count(), 0);
  await page.getByRole('button', { name: 'Draw the piano roll of song 0 (' + want.report[0].notes.stored + ' notes)' }).click();
  await page.waitForFunction(() => { const i = document.querySelector('img.roll'); return i && i.complete && i.naturalWidth > 0; });
});

test('the single file opens from file:// and converts the same', { skip: why || false }, async () => {
  const single = await context.newPage();
  watch(single);
  await single.goto(pathToFileURL(path.join(site, 'tunepack.html')).href);
  await single.evaluate(() => window.tunepack.ready);
  const f = file(example);
  same(await pageconvert(single, [f]), nativeconvert([f]), 'the single file');
  await single.close();
});

test('no console errors', { skip: why || false }, () => {
  assert.deepEqual(consoleerrors, []);
});
